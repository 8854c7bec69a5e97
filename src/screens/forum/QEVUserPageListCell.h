#pragma once

#include "screens/forum/QEVTopicListCell.h"
#include "ui/QEVTableViewCell.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>

#include <memory>

class QEVCommentLabel;
class QEVCommentView;
class QEVContentLabel;
class QEVGirdImageView;
class QEVImageView;
class QEVTopicAppShareView;
class QEVTopicPerformanceView;
class QEVTopicPubShareView;
class QEVTopicShareView;
class QLabel;
class XButton;
struct QEVComment;
struct QEVForumTopic;

//! The date badge of a personal page row: the month ("5月") over the two-digit day ("07"), in the
//! device's time zone.
class QEVDateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 40;
    explicit QEVDateView(QWidget* parent = nullptr);

    const QDateTime& date() const { return m_date; }
    //! An invalid date shows nothing.
    void setDate(const QDateTime& date);
    QLabel* mothLabel() const { return m_mothLabel; }
    QLabel* dayLabel() const { return m_dayLabel; }

    static QString monthText(const QDateTime& date);
    static QString dayText(const QDateTime& date);

private:
    QDateTime m_date;
    QLabel* m_mothLabel = nullptr;
    QLabel* m_dayLabel = nullptr;
};

//! One topic of a personal page: the date badge instead of the author, the text with its fold,
//! the flower, pictures or a card, the delete button (own topics only) and the like-and-comment
//! button on one line, then the likes and comments. Laid out once when made; every tap is one of
//! its signals. Long presses on pictures and cards report nothing.
class QEVUserPageListCell : public QEVTopicRowCell {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/XButton.h")
    Q_MOC_INCLUDE("ui/QEVCommentLabel.h")
    Q_MOC_INCLUDE("screens/forum/QEVCommentView.h")
public:
    static constexpr qreal kContentLeft = 60;
    static constexpr qreal kGridLeft = 61.25;
    static constexpr qreal kFoldRowHeight = 20;
    static constexpr qreal kButtonLineHeight = 25;
    //! The width of the text and the cards.
    static qreal contentWidth(qreal screenWidth) { return screenWidth - 70; }
    //! The whole row for a topic; `context.role` is not read (no manager right on this page).
    static QEVTopicCellLayout layoutFor(const QEVForumTopic& topic,
                                        const QEVTopicCellContext& context);

    //! Lays the row out for the topic with the current context.
    QEVUserPageListCell(const std::shared_ptr<QEVForumTopic>& topic, qint64 index,
                        QWidget* parent = nullptr);
    //! Applies a layout already worked out for this very topic.
    QEVUserPageListCell(const std::shared_ptr<QEVForumTopic>& topic,
                        const QEVTopicCellLayout& layout, qint64 index, QWidget* parent = nullptr);
    ~QEVUserPageListCell() override;

    QEVDateView* dateView() const { return m_dateView; }
    QWidget* cardView() const { return m_cardView; }

Q_SIGNALS:
    //! The topic text (in the row's content view) or a comment row was long-pressed.
    void didLongPressView(QWidget* pressed, QWidget* inView, const QString& text);

protected:
    void layoutSubviews() override;

private:
    void build();
    void buildCard(const std::shared_ptr<QEVForumTopic>& topic);

    QEVDateView* m_dateView = nullptr;
    QWidget* m_cardView = nullptr;
};
