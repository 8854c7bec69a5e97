#pragma once

#include <QLabel>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>

class QEVImageView;
class QEVTextMeasurer;
struct QEVForumTopic;

//! A card's text: word-wrapped in at most `maximumLines` lines (0: as many as it needs), the last
//! shown line cut at its tail with "…" when the text goes on.
class QEVTopicCardLabel : public QLabel {
    Q_OBJECT
public:
    explicit QEVTopicCardLabel(QWidget* parent = nullptr);
    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);
    //! The lines as drawn at the label's width.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maximumLines = 0;
};

//! What the four topic cards share: a grey card with an icon and a grey text, a long press that
//! the card reports to its host, and on the link cards a tap that runs the host's action.
class QEVTopicCardView : public QWidget {
    Q_OBJECT
public:
    //! The link cards' size for a screen `screenWidth` wide.
    static QSizeF linkCardSize(qreal screenWidth);
    static QColor backgroundColor() { return QColor(239, 239, 239); }

    ~QEVTopicCardView() override;

    //! Shows the topic when it is of the card's own type; any other topic changes nothing.
    void setTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! The topic type the card draws (a value of ForumTopicType).
    virtual qint8 cardType() const = 0;

    //! Run by a tap on a link card; a card without one ignores taps.
    std::function<void()> actionBlock;

    QEVImageView* iconView() const { return m_icon; }
    QEVTopicCardLabel* label() const { return m_label; }
    //! The name of the icon shown, "" before a topic.
    QString iconName() const { return m_iconName; }

protected:
    QEVTopicCardView(const QRect& frame, QWidget* parent, bool tappable);
    //! Fills icon and text for a topic of the card's own type.
    virtual void showTopic(const QEVForumTopic& topic) = 0;
    //! A long press on the card began.
    virtual void reportLongPress() = 0;
    void setIconName(const QString& name);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QEVImageView* m_icon;
    QEVTopicCardLabel* m_label;
    QString m_iconName;
    bool m_tappable;
    bool m_pressed = false;
    bool m_longPressed = false;
};

//! Builds one card of each link kind the same way (the icon 42 square, two lines of title).
class QEVTopicLinkCardView : public QEVTopicCardView {
    Q_OBJECT
protected:
    QEVTopicLinkCardView(const QRect& frame, QWidget* parent);
};
