#pragma once

#include "screens/forum/QEVCommentView.h"
#include "ui/QEVTableViewCell.h"

#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>

class QEVAutoRefreshTimeLabel;
class QEVCommentLabel;
class QEVContentLabel;
class QEVGirdImageView;
class QEVImageView;
class QEVTextMeasurer;
class QEVTopicAppShareView;
class QEVTopicCardView;
class QEVTopicPerformanceView;
class QEVTopicPubShareView;
class QEVTopicShareView;
class XButton;
class QColor;
class QFont;
class QLabel;
struct QEVComment;
struct QEVForumTopic;

//! How a topic row shows its text.
enum class QEVTopicTextFold : qint8 {
    //! 8 lines or fewer: all of them, no fold row.
    Whole,
    //! 9 to 12 lines, unfolded by the user: all of them and "收起".
    Unfolded,
    //! 9 to 12 lines: the first 6 and "显示全文".
    Folded,
    //! 13 lines or more: 2 lines on grey; a tap opens the whole text.
    Clipped,
};

//! Everything a topic row needs to know to lay itself out, besides the topic.
struct QEVTopicCellContext {
    qreal screenWidth = 0;
    //! The signed-in user's role on the board (2: manager, who may delete any topic).
    qint8 role = 1;
    //! Every comment shows from the start (the topic's own screen).
    bool isUnFoldCmt = false;
    qint64 ownUserId = 0;
    QEVCommentView::AliasLookup aliasOf;
    const QEVTextMeasurer* measurer = nullptr;

    //! The main screen's width, the signed-in user, the address book and the text measurer.
    static QEVTopicCellContext current(qint8 role, bool isUnFoldCmt);
};

//! Where every part of a topic row goes, worked out from the topic and the screen's width
//! alone; the row only applies it. Frames are in the row's coordinates.
struct QEVTopicCellLayout {
    //! The screen width the row was laid out for.
    qreal screenWidth = 0;
    QString name;
    bool showsDelete = false;

    bool showsText = false;
    //! Measured lines and full height of the text.
    int lineCount = 0;
    qreal fullTextHeight = 0;
    QEVTopicTextFold fold = QEVTopicTextFold::Whole;
    //! 0: every line.
    int numberOfLines = 0;
    QRectF contentFrame;
    bool showsFoldRow = false;
    QRectF foldButtonFrame;
    QRectF foldArrowFrame;

    bool showsFlower = false;
    //! The grid of the flower or of the pictures; empty when there is none.
    QRectF gridFrame;
    int pictureCount = 0;

    //! The card's topic type, 0 without a card.
    qint8 cardType = 0;
    QRectF cardFrame;

    qreal timeY = 0;
    qreal timeHeight = 0;

    bool showsComments = false;
    QRectF commentFrame;

    qreal lineY = 0;
    qreal height = 0;
};

//! A row of one topic in a class-circle list, laid out once from a worked-out layout. The taps
//! every kind of topic row reports are its signals; what the row shows is the subclass's.
class QEVTopicRowCell : public QEVTableViewCell {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/XButton.h")
public:
    QEVTopicRowCell(const std::shared_ptr<QEVForumTopic>& topic, const QEVTopicCellLayout& layout,
                    qint64 index, QWidget* parent);
    ~QEVTopicRowCell() override;

    std::shared_ptr<QEVForumTopic> topic() const { return m_topic.lock(); }
    qint64 index() const { return m_index; }
    qreal height() const { return m_layout.height; }
    const QEVTopicCellLayout& cellLayout() const { return m_layout; }

    QEVContentLabel* contentLabel() const { return m_contentLabel; }
    QEVGirdImageView* girdImageView() const { return m_girdImageView; }
    XButton* deleteButton() const { return m_deleteButton; }
    XButton* commentButton() const { return m_commentButton; }
    QEVCommentView* commentView() const { return m_commentView; }
    XButton* contentFoldButton() const { return m_contentFoldButton; }
    QEVImageView* foldArrowImageView() const { return m_foldArrowImageView; }
    QWidget* lineView() const { return m_lineView; }

    //! The text fold button's action: folded becomes unfolded and back, reported with the topic;
    //! any other state is left alone and nothing is reported.
    void toggleContentFold();

Q_SIGNALS:
    //! The author's avatar or name, or a person's name in the comments.
    void didClickedUserWithUserId(qint64 userId);
    void didclickedWithHttp(const QUrl& url);
    void didclickedWithTel(const QString& number);
    void didClickedAddCommentLikeWithTopic(const std::shared_ptr<QEVForumTopic>& topic,
                                           XButton* fromView);
    void didClickedReplyCommentWithComment(const std::shared_ptr<QEVComment>& comment,
                                           const std::shared_ptr<QEVForumTopic>& topic);
    void didClickedDeleteTopicWithTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! The text's or the comments' fold changed; the host builds its rows again.
    void didClickedFoldTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! The clipped text of a long topic was tapped: its whole text.
    void didClickedShowAllContent(const QString& text);
    void didclickedShareViewWithURL(const QUrl& url);
    void didclickedPubShareViewWithURL(const QUrl& url);
    void didclickedAppShareViewWithURL(const QUrl& url);

protected:
    std::weak_ptr<QEVForumTopic> m_topic;
    QEVTopicCellLayout m_layout;
    // The parts every topic row has; the subclass makes them.
    QEVContentLabel* m_contentLabel = nullptr;
    QEVGirdImageView* m_girdImageView = nullptr;
    XButton* m_deleteButton = nullptr;
    XButton* m_commentButton = nullptr;
    QEVCommentView* m_commentView = nullptr;
    XButton* m_contentFoldButton = nullptr;
    QEVImageView* m_foldArrowImageView = nullptr;
    QWidget* m_lineView = nullptr;

private:
    qint64 m_index;
};

//! One topic of a class board's feed or of a topic's own screen: the author, the text with its
//! fold, the flower, pictures or a card, the time with delete and the like-and-comment button,
//! and the likes and comments. The row is laid out once when it is made and acts on nothing
//! itself: every tap and long press is one of its signals, and one nobody listens to is dropped.
class QEVTopicListCell : public QEVTopicRowCell {
    Q_OBJECT
    Q_MOC_INCLUDE("ui/XButton.h")
    Q_MOC_INCLUDE("ui/QEVImageView.h")
    Q_MOC_INCLUDE("ui/QEVCommentLabel.h")
    Q_MOC_INCLUDE("ui/QEVContentLabel.h")
    Q_MOC_INCLUDE("screens/forum/QEVGirdImageView.h")
    Q_MOC_INCLUDE("screens/forum/QEVTopicCardView.h")
    Q_MOC_INCLUDE("screens/forum/QEVTopicPerformanceView.h")
public:
    static constexpr qreal kContentTop = 45;
    static constexpr qreal kFontSize = 15;
    static constexpr qreal kTimeFontSize = 12;
    //! The width of the title, the text and the cards.
    static qreal topicCellContentWidth(qreal screenWidth) { return screenWidth - 70; }
    //! How a text of `lineCount` lines shows, and how many lines (0: all).
    static QEVTopicTextFold textFoldFor(int lineCount, qint64 contentFoldType);
    static int numberOfLinesFor(QEVTopicTextFold fold);
    //! The name the row shows: a contact's remark name for someone else, else the topic's name.
    static QString authorNameFor(const QEVForumTopic& topic, qint64 ownUserId,
                                 const QEVCommentView::AliasLookup& aliasOf);
    //! Measures the topic's text at `contentWidth`, decides its fold and puts it at (x, y);
    //! gives the bottom of the text shown (y itself for an empty text or a performance topic,
    //! which show no text).
    static qreal layoutTextBlock(const QEVForumTopic& topic, qreal contentWidth, qreal x, qreal y,
                                 const QEVTextMeasurer& measurer, QEVTopicCellLayout& layout);
    //! Puts the flower or the pictures (a grid at `gridX`) or the card (at `x`) at y; gives y
    //! past it and the gap under it, y itself when the topic has none.
    static qreal layoutAttachment(const QEVForumTopic& topic, qreal screenWidth, qreal x,
                                  qreal gridX, qreal y, const QEVTextMeasurer& measurer,
                                  QEVTopicCellLayout& layout);
    //! The whole row for a topic.
    static QEVTopicCellLayout layoutFor(const QEVForumTopic& topic,
                                        const QEVTopicCellContext& context);

    // Parts a personal page's row builds the same way.
    //! The text at the layout's frame and line count, on grey when clipped; its signals are left
    //! to the row.
    static QEVContentLabel* makeContentLabel(const QEVTopicCellLayout& layout, const QString& text,
                                             QWidget* parent);
    //! "删除", 25 × 25, shown when the layout offers it; the row places and connects it.
    static XButton* makeDeleteButton(const QEVTopicCellLayout& layout, QWidget* parent);
    //! The like-and-comment button, 35 × 35 at the row's right edge and `y`; not yet connected.
    static XButton* makeCommentButton(int y, QWidget* parent);
    //! The fold row's button ("显示全文" or "收起") at the layout's frame, not yet connected.
    static XButton* makeFoldButton(const QEVTopicCellLayout& layout, const QFont& font,
                                   const QColor& color, QWidget* parent);
    //! The fold row's arrow at the layout's frame.
    static QEVImageView* makeFoldArrow(const QEVTopicCellLayout& layout, QWidget* parent);
    //! The likes and comments at the layout's frame, on a personal page's narrower lines with
    //! `forUserPage`; connect them with forwardCommentViewSignals.
    static QEVCommentView* makeCommentView(const QEVTopicCellLayout& layout,
                                           const std::shared_ptr<QEVForumTopic>& topic,
                                           bool forUserPage, bool isDefaultUnFold,
                                           QWidget* parent);
    //! The grey rule of a row.
    static QWidget* makeLineView(const QRect& frame, QWidget* parent);
    //! Folded text becomes unfolded and back; false, the topic untouched, in any other state.
    static bool flipContentFold(QEVForumTopic& topic);

    //! Lays the row out for the topic with the current context.
    QEVTopicListCell(const std::shared_ptr<QEVForumTopic>& topic, qint8 role, qint64 index,
                     bool isUnFoldCmt, QWidget* parent = nullptr);
    //! Applies a layout already worked out for this very topic.
    QEVTopicListCell(const std::shared_ptr<QEVForumTopic>& topic, const QEVTopicCellLayout& layout,
                     qint8 role, qint64 index, bool isUnFoldCmt, QWidget* parent = nullptr);
    ~QEVTopicListCell() override;

    qint8 role() const { return m_role; }
    bool isUnFoldCmt() const { return m_isUnFoldCmt; }
    //! The topic's address; set when a card is made.
    QUrl shareUrl() const { return m_shareUrl; }

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QEVAutoRefreshTimeLabel* dateLabel() const { return m_dateLabel; }
    //! The card of a card topic, else null.
    QEVTopicShareView* shareView() const { return m_shareView; }
    QEVTopicPubShareView* pubShareView() const { return m_pubShareView; }
    QEVTopicAppShareView* appShareView() const { return m_appShareView; }
    QEVTopicPerformanceView* performanceView() const { return m_performanceView; }

Q_SIGNALS:
    void didLongPressView(QEVCommentLabel* row, QEVCommentView* view, const QString& text);
    void didLongPressTopicView(QEVContentLabel* label, QWidget* inView, const QString& text,
                               const std::shared_ptr<QEVForumTopic>& topic);
    void didlongPressGirdImageView(QEVImageView* pictureView, const QUrl& imageUrl,
                                   QEVGirdImageView* inView,
                                   const std::shared_ptr<QEVForumTopic>& topic);
    //! The file card or the application card was long-pressed.
    void didlongPressShareView(QEVTopicCardView* card, const QUrl& shareUrl, QWidget* inView,
                               const std::shared_ptr<QEVForumTopic>& topic);
    void didlongPressPubShareView(QEVTopicCardView* card, const QUrl& shareUrl, QWidget* inView,
                                  const std::shared_ptr<QEVForumTopic>& topic);
    void didLongPressPerformanceView(QLabel* pressed, QEVTopicPerformanceView* inView,
                                     const QString& text,
                                     const std::shared_ptr<QEVForumTopic>& topic);

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildText(const QEVForumTopic& topic);
    void buildCard(const std::shared_ptr<QEVForumTopic>& topic);
    void buildComments(const std::shared_ptr<QEVForumTopic>& topic);
    void placeTimeRow();
    void dispatchTextLink(const QString& linkText);

    qint8 m_role;
    bool m_isUnFoldCmt;
    QUrl m_shareUrl;

    QEVImageView* m_avatarImageView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QEVAutoRefreshTimeLabel* m_dateLabel = nullptr;
    QEVTopicShareView* m_shareView = nullptr;
    QEVTopicPubShareView* m_pubShareView = nullptr;
    QEVTopicAppShareView* m_appShareView = nullptr;
    QEVTopicPerformanceView* m_performanceView = nullptr;
};

//! Hands a topic row's comment view taps and long presses on as the row's own signals of the same
//! names.
template <class Row>
void forwardCommentViewSignals(QEVCommentView* view, Row* row)
{
    QObject::connect(view, &QEVCommentView::clickedWithUserId, row,
                     &Row::didClickedUserWithUserId);
    QObject::connect(view, &QEVCommentView::clickedWithHttp, row, &Row::didclickedWithHttp);
    QObject::connect(view, &QEVCommentView::clickedWithTel, row, &Row::didclickedWithTel);
    QObject::connect(view, &QEVCommentView::clickedWithComment, row,
                     [row](const std::shared_ptr<QEVComment>& comment) {
                         Q_EMIT row->didClickedReplyCommentWithComment(comment, row->topic());
                     });
    QObject::connect(view, &QEVCommentView::clickedFoldTopic, row, &Row::didClickedFoldTopic);
    QObject::connect(view, &QEVCommentView::didLongPressView, row,
                     [row](QEVCommentLabel* pressed, QEVCommentView* inView, const QString& text) {
                         Q_EMIT row->didLongPressView(pressed, inView, text);
                     });
}
