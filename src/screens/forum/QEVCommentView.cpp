/*
 * Builds the bubble of likes and comments for one topic and turns taps inside it into signals.
 * Names and comments are first made into marked text, the markup is stripped for measuring,
 * layoutFor() stacks the frames from top to bottom, and setTopic() creates the widgets in them.
 * layoutForTopic() reaches the same layout without widgets, so its texts and fold rules must stay
 * in step with setTopic(), or a row's reserved height no longer fits its block. The block's width
 * has to be settled before setTopic(), which lays out with the current one. The topic is held
 * weakly, so the host must keep it alive.
 */
#include "screens/forum/QEVCommentView.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVForumTopic.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVStretchImageView.h"
#include "ui/QEVWindow.h"

#include <QFontMetricsF>

#include <cmath>
#include <limits>

namespace {

constexpr qreal kMargin = 10;
constexpr qreal kGap = 5;
constexpr qreal kFoldControlHeight = 25;
const QColor kLinkColor(40, 77, 134);
const QColor kRowTextColor(53, 53, 53);

QFont blockFont()
{
    return QEVAppStyle::systemFont(QEVCommentView::kFontSize);
}

// Measuring has to use this text: the markup is not drawn, and counting it would make lines wrap
// too early and rows too tall.
QString shownTextOf(const QString& marked)
{
    QString shown;
    for (const QEVMessageLable::Segment& segment : QEVMessageLable::parseMarkup(marked))
        shown += segment.text;
    return shown;
}

//! The height a text takes at `width`, with a row's padding.
qreal paddedHeight(const QString& shownText, qreal width, const QEVTextMeasurer& measurer)
{
    // The height is left unlimited so that a long comment is measured whole.
    const QEVTextBlockSize block =
        measurer.textBlockSize(shownText, blockFont(), QEVCommentView::kLineSpacing,
                               QSizeF(width, std::numeric_limits<qreal>::max()));
    return QEVCommentLabel::rowHeightForText(block.size.height());
}

QEVCommentView::AliasLookup addressBookAliases()
{
    return [](qint64 userId) -> std::optional<QString> {
        const QEVContactUserPtr contact = QEVContactDataHandler::handler()->getContact(userId);
        // Being no contact and being a contact with an empty alias are kept apart: likes treat
        // both alike, but comment rows show the empty alias.
        if (!contact)
            return std::nullopt;
        return contact->alias;
    };
}

QRect pixelRect(const QRectF& frame)
{
    // The height is rounded up while the rest goes to the nearest pixel, so the last line is not
    // cut: a frame at y 39.4 with height 22.3 becomes y 39 and height 23.
    return QRect(int(std::round(frame.x())), int(std::round(frame.y())),
                 int(std::round(frame.width())), int(std::ceil(frame.height())));
}

} // namespace

qreal QEVCommentView::commentLineWidth(qreal screenWidth)
{
    // A screen 375 wide gives a block of 305.
    return screenWidth - 70;
}

qreal QEVCommentView::commentLineWidthForUserPage(qreal screenWidth)
{
    return screenWidth - 70;
}

qreal QEVCommentView::commentLineWidth()
{
    return commentLineWidth(QEVWindow::screenSize().width());
}

qreal QEVCommentView::commentLineWidthForUserPage()
{
    return commentLineWidthForUserPage(QEVWindow::screenSize().width());
}

QString QEVCommentView::likesMarkup(const QEVForumTopic& topic, const AliasLookup& aliasOf)
{
    QList<QPair<qint64, QString>> likers;
    likers.reserve(topic.likes.size());
    for (const auto& like : topic.likes) {
        const std::optional<QString> alias = aliasOf(like->author);
        likers.append({like->author, alias && !alias->isEmpty() ? *alias : like->authorName});
    }
    return Utils::markedLikesText(likers);
}

QString QEVCommentView::commentMarkup(const QEVComment& comment, qint64 ownUserId,
                                      const AliasLookup& aliasOf)
{
    const auto nameOf = [&](qint64 userId, const QString& carried) {
        if (userId == ownUserId)
            return carried;
        // value_or() falls back to the carried name only when there is no contact; an empty alias
        // is kept, unlike in likesMarkup().
        return aliasOf(userId).value_or(carried);
    };
    // An empty replyName marks a comment that answers nobody; the replier's id is not consulted
    // for that.
    std::optional<QPair<qint64, QString>> answered;
    if (!comment.replyName.isEmpty())
        answered = QPair<qint64, QString>(comment.replier,
                                          nameOf(comment.replier, comment.replyName));
    return Utils::markedCommentText(comment.author, nameOf(comment.author, comment.authorName),
                                    answered, comment.content);
}

int QEVCommentView::shownCommentCount(int commentCount, qint64 commentFoldType,
                                      bool isDefaultUnFold)
{
    // With fold type 1, nine comments show four and three show three. With type 2, or in a block
    // that always unfolds, the nine all show.
    if (commentFoldType == 1 && !isDefaultUnFold)
        return qMin(commentCount, kFoldedCommentCount);
    return commentCount;
}

// Example for a width of 305, a likes line and two rows of 22 each, and the fold control: the
// likes start at 10, the rows at 37 and 64, the control at 91, and the height is 116. Without the
// control the height is 91, where the last gap of 5 serves as the bottom margin.
QEVCommentView::Layout QEVCommentView::layoutFor(qreal width, const QString& likesText,
                                                 const QStringList& rowTexts,
                                                 bool showsFoldControl,
                                                 const QEVTextMeasurer& measurer)
{
    Layout layout;
    qreal y = kMargin;
    if (!likesText.isEmpty()) {
        // The line starts at 30, right of the like icon that setTopic() puts at 10 with a width of
        // 15, and ends 5 before the block's right edge.
        const qreal lineWidth = width - 35;
        layout.likesFrame =
            QRectF(30, kMargin, lineWidth, paddedHeight(likesText, lineWidth, measurer));
        y = kMargin + layout.likesFrame.height() + kGap;
    }
    const qreal rowWidth = width - 2 * kMargin;
    for (const QString& text : rowTexts) {
        const QRectF row(kMargin, y, rowWidth, paddedHeight(text, rowWidth, measurer));
        layout.rowFrames.append(row);
        y += row.height() + kGap;
    }
    if (showsFoldControl) {
        // The button and its arrow touch: at a width of 305 the button spans 220 to 280 and the
        // arrow 280 to 305.
        layout.foldFrame = QRectF(width - 85, y, 60, kFoldControlHeight);
        layout.foldArrowFrame = QRectF(width - 25, y, 25, kFoldControlHeight);
        y += kFoldControlHeight;
    }
    layout.height = y;
    return layout;
}

QEVCommentView::Layout QEVCommentView::layoutForTopic(const QEVForumTopic& topic, qreal width,
                                                      bool isDefaultUnFold, qint64 ownUserId,
                                                      const AliasLookup& aliasOf,
                                                      const QEVTextMeasurer& measurer)
{
    // A height of 0 matches setTopic(), which builds nothing for such a topic.
    if (topic.comments().isEmpty() && topic.likes.isEmpty())
        return {};
    // The texts as the rows show them: names and comment text as written, without the links'
    // markup, which only colours them.
    QString likes;
    // Follows the name rule of likesMarkup(). The joined text has to equal what is left of that
    // markup once stripped, separators included, since a different length can wrap differently.
    for (qsizetype i = 0; i < topic.likes.size(); ++i) {
        const QEVLike& like = *topic.likes.at(i);
        const std::optional<QString> alias = aliasOf(like.author);
        if (i > 0)
            likes += QStringLiteral("，");
        likes += alias && !alias->isEmpty() ? *alias : like.authorName;
    }
    // The same rule as in commentMarkup(): the signed-in user keeps the carried name, and a
    // contact's alias wins even when empty.
    const auto nameOf = [&](qint64 userId, const QString& carried) {
        if (userId == ownUserId)
            return carried;
        return aliasOf(userId).value_or(carried);
    };
    const int shown = shownCommentCount(int(topic.comments().size()), topic.commentFoldType,
                                        isDefaultUnFold);
    QStringList rowTexts;
    rowTexts.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const QEVComment& comment = *topic.comments().at(i);
        QString row = nameOf(comment.author, comment.authorName);
        if (!comment.replyName.isEmpty())
            row += QStringLiteral("回复") + nameOf(comment.replier, comment.replyName);
        // The content is reduced to its shown form too, because links inside a comment also carry
        // markup in the built row.
        row += QLatin1Char(':') + QEVMessageLable::shownTextForText(comment.content);
        rowTexts.append(row);
    }
    // Fold type 0 means no control at all; 1 is folded and 2 unfolded, and both of these show it.
    const bool showsFold = topic.commentFoldType != 0 && !isDefaultUnFold;
    return layoutFor(width, likes, rowTexts, showsFold, measurer);
}

QEVCommentView::QEVCommentView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    // Only the frame's position is used. The width follows the screen, and the height of 1 is a
    // placeholder until setTopic() knows the real one.
    setGeometry(frame.x(), frame.y(), int(commentLineWidth()), 1);
}

QEVCommentView::~QEVCommentView() = default;

void QEVCommentView::setIsUsedForUserPage(bool isUsedForUserPage)
{
    if (isUsedForUserPage && !m_isUsedForUserPage)
        resize(int(commentLineWidthForUserPage()), height());
    m_isUsedForUserPage = isUsedForUserPage;
}

void QEVCommentView::setTopic(const std::shared_ptr<QEVForumTopic>& topic)
{
    // The comparison is by object, so a topic whose fold state has changed still counts as shown.
    // This is why the host needs a new block after toggleFold(). A null topic passes on and clears
    // the stored one.
    if (topic && topic == m_topic.lock())
        return;
    m_topic = topic;
    if (!topic || (topic->comments().isEmpty() && topic->likes.isEmpty()))
        return;

    const qreal w = width();
    const auto aliasOf = addressBookAliases();
    const qint64 ownUserId = QEVSetting::sharedSetting()->userId();
    const QString likes = topic->likes.isEmpty() ? QString() : likesMarkup(*topic, aliasOf);
    const int shown = shownCommentCount(int(topic->comments().size()), topic->commentFoldType,
                                        m_isDefaultUnFold);
    QStringList rows;
    QStringList rowTexts;
    // `rows`, `rowTexts`, the layout's row frames and the topic's comments share one index, which
    // the loop creating the rows depends on.
    for (int i = 0; i < shown; ++i) {
        rows << commentMarkup(*topic->comments().at(i), ownUserId, aliasOf);
        rowTexts << shownTextOf(rows.last());
    }
    const bool showsFold = topic->commentFoldType != 0 && !m_isDefaultUnFold;
    const Layout layout = layoutFor(w, shownTextOf(likes), rowTexts, showsFold,
                                    QEVTextMeasurer::instance());

    if (!m_bgImageView) {
        m_bgImageView = new QEVStretchImageView(this);
        m_bgImageView->setImageStretchedFromMiddle(QEVImages::named(QStringLiteral("CommentBubbleBg")));
    }
    m_bgImageView->show();
    if (!likes.isEmpty()) {
        auto* icon = new QEVImageView(this);
        icon->setGeometry(10, 10, 15, 15);
        icon->setContentMode(QEVImageView::ContentMode::AspectFit);
        icon->setImage(QEVImages::named(QStringLiteral("TopicCellLikeButton")));
        icon->show();
        m_likesLabel = new QEVMessageLable(pixelRect(layout.likesFrame), this);
        m_likesLabel->setFont(blockFont());
        m_likesLabel->setLineSpacing(kLineSpacing);
        m_likesLabel->setLinkColor(kLinkColor);
        m_likesLabel->setMarkedText(likes);
        connect(m_likesLabel, &QEVMessageLable::didSelectLinkWithURL, this,
                [this](QEVMessageLable*, const QString& link) { dispatchLink(link); });
        m_likesLabel->show();
    }
    for (int i = 0; i < shown; ++i)
        addRow(layout.rowFrames.at(i), topic->comments().at(i), rows.at(i));
    if (showsFold)
        addFoldControl(layout.foldFrame, layout.foldArrowFrame, topic->commentFoldType);

    // The exact height is kept for the host, while the widget is rounded up to whole pixels so
    // that the bottom part is not cut off.
    m_blockHeight = layout.height;
    resize(width(), int(std::ceil(layout.height)));
    // The background can be sized only now that the block has its final height; lowering it keeps
    // it behind the labels and buttons.
    m_bgImageView->setGeometry(0, 0, width(), height());
    m_bgImageView->lower();
}

QEVCommentLabel* QEVCommentView::addRow(const QRectF& frame,
                                        const std::shared_ptr<QEVComment>& comment,
                                        const QString& marked)
{
    // Only the position and width of `frame` are applied. The row starts 20 high, and the measured
    // height serves to place what lies beneath it.
    auto* row = new QEVCommentLabel(pixelRect(QRectF(frame.topLeft(), QSizeF(frame.width(), 20))),
                                    this);
    row->label()->setFont(blockFont());
    row->setTextColor(kRowTextColor);
    row->setText(marked);
    row->move(pixelRect(frame).topLeft());
    row->setObj(comment);
    // The comment is read from the row at the moment of the tap. A row without one reports no
    // click, whereas a long press is still reported, with an empty text.
    connect(row, &QEVCommentLabel::didClickedLabel, this, [this](QEVCommentLabel* label) {
        if (label->obj())
            Q_EMIT clickedWithComment(label->obj());
    });
    connect(row, &QEVCommentLabel::didLongPressLabel, this, [this](QEVCommentLabel* label) {
        Q_EMIT didLongPressView(label, this, label->obj() ? label->obj()->content : QString());
    });
    connect(row, &QEVCommentLabel::didSelectLinkWithURL, this,
            [this](QEVCommentLabel*, const QString& link) { dispatchLink(link); });
    row->show();
    m_rows.append(row);
    return row;
}

void QEVCommentView::addFoldControl(const QRectF& frame, const QRectF& arrowFrame,
                                    qint64 commentFoldType)
{
    const bool folded = commentFoldType == 1;
    const QString title = folded ? QStringLiteral("查看全部") : QStringLiteral("收起");
    if (!m_foldButton) {
        m_foldButton = new QEVButton(this);
        m_foldButton->setFont(QEVAppStyle::systemFont(13));
        m_foldButton->setTitleColor(kLinkColor);
        connect(m_foldButton, &QEVButton::clicked, this, &QEVCommentView::toggleFold);
        m_foldArrowImageView = new QEVImageView(this);
        m_foldArrowImageView->setContentMode(QEVImageView::ContentMode::AspectFit);
    }
    m_foldButton->setText(title);
    // Right-aligned: the centred title moves right by half the room left of it.
    const qreal room = frame.width() - QFontMetricsF(m_foldButton->font()).horizontalAdvance(title);
    // A title 52 wide in the frame of 60 leaves 8, so it is centred in the right-hand 52 and ends
    // at the arrow. A title wider than the frame gets an inset of 0, not a negative one.
    m_foldButton->setTitleEdgeInsets(QMarginsF(qMax<qreal>(0, room), 0, 0, 0));
    m_foldButton->setGeometry(pixelRect(frame));
    m_foldArrowImageView->setImage(QEVImages::named(
        folded ? QStringLiteral("TopicCellUnFoldButton") : QStringLiteral("TopicCellFoldButton")));
    m_foldArrowImageView->setGeometry(pixelRect(arrowFrame));
    m_foldButton->show();
    m_foldArrowImageView->show();
}

void QEVCommentView::toggleFold()
{
    const std::shared_ptr<QEVForumTopic> topic = m_topic.lock();
    // The topic may have been released while the block is still on screen; there is nothing to
    // flip then and no signal goes out.
    if (!topic)
        return;
    // The state is written into the shared topic object before the signal, so a host that rebuilds
    // its rows in response already measures and builds with the new state. Type 1 becomes 2, and
    // every other value becomes 1.
    topic->commentFoldType = topic->commentFoldType == 1 ? 2 : 1;
    Q_EMIT clickedFoldTopic(topic);
}

void QEVCommentView::dispatchLink(const QString& linkText)
{
    // Links from the likes line and from the comment rows both end here. The text is decoded into
    // one kind of target, which emits one signal; text that names no target is dropped silently.
    const QEVLinkTarget target = Utils::linkTargetFromText(linkText);
    switch (target.kind) {
    case QEVLinkTarget::Kind::Url:
        Q_EMIT clickedWithHttp(QUrl(target.value));
        break;
    case QEVLinkTarget::Kind::Tel:
        Q_EMIT clickedWithTel(target.value);
        break;
    case QEVLinkTarget::Kind::User:
        Q_EMIT clickedWithUserId(target.userId);
        break;
    case QEVLinkTarget::Kind::None:
        break;
    }
}
