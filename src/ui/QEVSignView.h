#pragma once

#include <QWidget>

class QLabel;

//! The small signature tag under a contact's name: a grey text on a light rounded background,
//! hidden while it has no text.
class QEVSignView : public QWidget {
    Q_OBJECT
public:
    explicit QEVSignView(QWidget* parent = nullptr);
    //! A new sign view for layout-managed placement.
    static QEVSignView* autoLayoutSignView(QWidget* parent = nullptr);

    //! A non-empty text is shown and the view becomes visible; an empty one hides the view.
    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return m_label; }
    //! As wide as its longest line and as tall as its lines (at most two of a third of the
    //! screen's width), 3 points round the text.
    QSize sizeHint() const override;

Q_SIGNALS:
    //! The text changed, and with it the size the tag wants.
    void textChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kInset = 3;
    //! The text as the tag shows it at the screen's present width.
    QString shownText() const;
    QLabel* m_label = nullptr;
    QString m_text;
};
