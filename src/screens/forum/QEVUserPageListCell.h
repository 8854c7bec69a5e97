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
class QEVUserPageListCell : public QEVTableViewCell {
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

    std::shared_ptr<QEVForumTopic> topic() const { return m_topic.lock(); }
    qint64 index() const { return m_index; }
    qreal height() const { return m_layout.height; }
    const QEVTopicCellLayout& cellLayout() const { return m_layout; }

    QEVDateView* dateView() const { return m_dateView; }
    QEVContentLabel* contentLabel() const { return m_contentLabel; }
    QEVGirdImageView* girdImageView() const { return m_girdImageView; }
    XButton* deleteButton() const { return m_deleteButton; }
    XButton* commentButton() const { return m_commentButton; }
    QEVCommentView* commentView() const { return m_commentView; }
    XButton* contentFoldButton() const { return m_contentFoldButton; }
    QWidget* cardView() const { return m_cardView; }

    //! Folded becomes unfolded and back, reported with the topic; any other state stays.
    void toggleContentFold();

Q_SIGNALS:
    void didClickedUserWithUserId(qint64 userId);
    void didclickedWithHttp(const QUrl& url);
    void didclickedWithTel(const QString& number);
    void didClickedAddCommentLikeWithTopic(const std::shared_ptr<QEVForumTopic>& topic,
                                           XButton* fromView);
    void didClickedReplyCommentWithComment(const std::shared_ptr<QEVComment>& comment,
                                           const std::shared_ptr<QEVForumTopic>& topic);
    void didClickedDeleteTopicWithTopic(const std::shared_ptr<QEVForumTopic>& topic);
    void didClickedFoldTopic(const std::shared_ptr<QEVForumTopic>& topic);
    void didClickedShowAllContent(const QString& text);
    //! The topic text (in the row's content view) or a comment row was long-pressed.
    void didLongPressView(QWidget* pressed, QWidget* inView, const QString& text);
    void didclickedShareViewWithURL(const QUrl& url);
    void didclickedPubShareViewWithURL(const QUrl& url);
    void didclickedAppShareViewWithURL(const QUrl& url);

protected:
    void layoutSubviews() override;

private:
    void build();
    void buildCard(const std::shared_ptr<QEVForumTopic>& topic);

    std::weak_ptr<QEVForumTopic> m_topic;
    QEVTopicCellLayout m_layout;
    qint64 m_index;

    QEVDateView* m_dateView = nullptr;
    QEVContentLabel* m_contentLabel = nullptr;
    QEVGirdImageView* m_girdImageView = nullptr;
    XButton* m_deleteButton = nullptr;
    XButton* m_commentButton = nullptr;
    QEVCommentView* m_commentView = nullptr;
    XButton* m_contentFoldButton = nullptr;
    QEVImageView* m_foldArrowImageView = nullptr;
    QWidget* m_lineView = nullptr;
    QWidget* m_cardView = nullptr;
};
