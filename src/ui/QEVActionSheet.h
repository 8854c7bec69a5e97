#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

//! A non-blocking action sheet sliding up from the bottom of a window. Button indexes: the
//! destructive button first, then the others in order, the cancel button last; a tap on the dimmed
//! area counts as cancel. The kept callback hears the index once the sheet is dismissed.
class QEVActionSheet : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(int buttonIndex)>;

    QEVActionSheet(const QString& title, const QString& cancelButtonTitle,
        const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});

    //! Keeps the callback (when given) until dismissal.
    void config(Completion completion);
    //! config, then shows the sheet in view's window.
    void showInView(QWidget* view, Completion completion = {});
    void dismissWithClickedButtonIndex(int index, bool animated = true);

    QString title() const { return m_title; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    QPushButton* buttonAt(int index) const;
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    static QList<QEVActionSheet*> visibleSheets(QWidget* host = nullptr);

Q_SIGNALS:
    void clickedButtonAtIndex(int index);
    void didDismissWithButtonIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    //! The panel and its rows as wide as the sheet, at its bottom.
    void layoutPanel();
    QString m_title;
    QStringList m_buttonTitles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    int m_tag = 0;
    bool m_dismissed = false;
    qreal m_dim = 0;
    Completion m_completion;
    QWidget* m_panel = nullptr;
    QList<QPushButton*> m_buttons;
};
