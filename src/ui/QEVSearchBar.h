#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

//! A search field on a grey strip, 44 points high, with a "取消" button beside it while a
//! search runs. Lists put it in as their table's header.
class QEVSearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit QEVSearchBar(QWidget* parent = nullptr);

    QLineEdit* textField() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString text() const;
    void setText(const QString& text);
    void setShowsCancelButton(bool shows);
    bool showsCancelButton() const { return m_showsCancel; }
    //! Gives up the keyboard.
    void resignFirstResponder();

Q_SIGNALS:
    void textDidBeginEditing();
    void textDidChange(const QString& text);
    void cancelButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutField();

    QLineEdit* m_field;
    QPushButton* m_cancel;
    bool m_showsCancel = false;
};
