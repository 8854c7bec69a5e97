/*
 * Works out and builds one row of a personal page. layoutFor is plain arithmetic: it walks a y
 * position down through the text, fold line, attachment, button line and comments, and records
 * frames and flags in a layout. The constructor hands a layout to build, which makes the child
 * views it calls for and turns their taps into the cell's signals. The two halves must agree,
 * since space counted in one without a view in the other leaves a gap or an overlap.
 */
#include "screens/forum/QEVUserPageListCell.h"

#include "entity/QEVForumTopic.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicAppShareView.h"
#include "screens/forum/QEVTopicCardView.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "screens/forum/QEVTopicPubShareView.h"
#include "screens/forum/QEVTopicShareView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVWindow.h"
#include "ui/XButton.h"

#include <QLabel>

#include <cmath>

namespace {

const QColor kLinkColor(40, 77, 134);
constexpr qreal kBlockGap = 10;

QRect pixelRect(const QRectF& frame)
{
    // Position and width go to the nearest pixel but the height rounds up, so a fractional last
    // line isn't cut off. A frame at x 61.25, 100.5 wide and 80.2 high becomes x 61, 101 wide and
    // 81 high.
    return QRect(int(std::round(frame.x())), int(std::round(frame.y())),
                 int(std::round(frame.width())), int(std::ceil(frame.height())));
}

QLabel* badgeLabel(QWidget* parent, const QFont& font, const QColor& color, const QRect& frame)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setGeometry(frame);
    return label;
}

} // namespace

// ---- Date badge

QEVDateView::QEVDateView(QWidget* parent)
    : QWidget(parent)
{
    resize(kSide, kSide);
    m_mothLabel = badgeLabel(this, QEVAppStyle::boldSystemFont(9), Qt::darkGray,
                             QRect(0, 0, kSide, 10));
    // The month takes the top 10 of the 40 pixel square and the day the 30 below it. They fill the
    // badge exactly, so one height can't grow without shrinking the other.
    m_mothLabel->setAlignment(Qt::AlignCenter);
    m_dayLabel = badgeLabel(this, QEVAppStyle::boldSystemFont(28), Qt::black,
                            QRect(0, 10, kSide, 30));
}

QString QEVDateView::monthText(const QDateTime& date)
{
    // The date is converted to local time before it is formatted, here and in dayText alike, or
    // month and day could disagree. A topic of 31 May 23:30 UTC shows 6月 and 01 on a device at
    // UTC+8.
    return date.isValid() ? Utils::stringFromDate(date.toLocalTime(), QStringLiteral("M月"))
                          : QString();
}

QString QEVDateView::dayText(const QDateTime& date)
{
    return date.isValid() ? Utils::stringFromDate(date.toLocalTime(), QStringLiteral("dd"))
                          : QString();
}

void QEVDateView::setDate(const QDateTime& date)
{
    // An equal date is skipped only when the month already has text. An invalid date leaves it
    // empty, so setting one again just writes the same empty texts.
    if (date == m_date && !m_mothLabel->text().isEmpty())
        return;
    m_date = date;
    m_mothLabel->setText(monthText(date));
    m_dayLabel->setText(dayText(date));
}

// ---- Layout

QEVTopicCellLayout QEVUserPageListCell::layoutFor(const QEVForumTopic& topic,
                                                  const QEVTopicCellContext& context)
{
    const QEVTextMeasurer& measurer =
        context.measurer ? *context.measurer : QEVTextMeasurer::instance();
    const qreal W = context.screenWidth;
    QEVTopicCellLayout layout;
    layout.screenWidth = W;
    layout.name = topic.authorName;
    // Only the author deletes here, whatever the board role.
    layout.showsDelete = topic.author == context.ownUserId;

    qreal y = kBlockGap;
    const qreal textBottom =
        QEVTopicListCell::layoutTextBlock(topic, contentWidth(W), kContentLeft, y, measurer, layout);
    // The returned bottom counts only when there is text. Without it y stays at 10 and the
    // attachment moves up into the text's place.
    if (layout.showsText) {
        y = textBottom;
        if (layout.showsFoldRow) {
            // Button and arrow stand side by side at the right: on a 375 wide screen the button
            // spans 260 to 340 and the arrow 340 to 365, where the text column also ends. The
            // arrow is 25 high but the line adds only 20, so its last 5 reach into the gap below.
            layout.foldButtonFrame = QRectF(W - 115, y, 80, kFoldRowHeight);
            layout.foldArrowFrame = QRectF(W - 35, y, 25, 25);
            y += kFoldRowHeight;
        }
        y += kBlockGap;
    }
    y = QEVTopicListCell::layoutAttachment(topic, W, kContentLeft, kGridLeft, y, measurer, layout);

    // The delete and comment buttons' line.
    layout.timeY = y;
    layout.timeHeight = kButtonLineHeight;
    y += kButtonLineHeight;

    // Likes alone are enough for the block, as are comments alone. With neither, no height is
    // added and showsComments isn't set here.
    if (!topic.comments().isEmpty() || !topic.likes.isEmpty()) {
        y += 5;
        const qreal width = QEVCommentView::commentLineWidthForUserPage(W);
        // When the context has no alias lookup, one that finds nothing stands in, so the comment
        // layout is still given a function it can call.
        const QEVCommentView::Layout block = QEVCommentView::layoutForTopic(
            topic, width, false, context.ownUserId,
            context.aliasOf ? context.aliasOf
                            : [](qint64) -> std::optional<QString> { return std::nullopt; },
            measurer);
        layout.showsComments = true;
        layout.commentFrame = QRectF(kContentLeft, y, width, block.height);
        y += block.height;
    }
    // The dividing line lies at the row's top edge, where build also puts its view, so it adds
    // nothing to the height.
    layout.lineY = 0;
    layout.height = y + kBlockGap;
    return layout;
}

// ---- The row

QEVUserPageListCell::QEVUserPageListCell(const std::shared_ptr<QEVForumTopic>& topic,
                                         qint64 index, QWidget* parent)
    : QEVUserPageListCell(topic,
                          topic ? layoutFor(*topic, QEVTopicCellContext::current(1, false))
                                : QEVTopicCellLayout(),
                          index, parent)
{
}

QEVUserPageListCell::QEVUserPageListCell(const std::shared_ptr<QEVForumTopic>& topic,
                                         const QEVTopicCellLayout& layout, qint64 index,
                                         QWidget* parent)
    : QEVTopicRowCell(topic, layout, index, parent)
{
    build();
}

QEVUserPageListCell::~QEVUserPageListCell() = default;

// Nothing is placed here: build gives the child views their frames once, from the stored layout. A
// changed layout therefore needs a new cell, not a resize.
void QEVUserPageListCell::layoutSubviews() { }

void QEVUserPageListCell::build()
{
    // The cell holds its topic weakly, so it may already be gone. One lock keeps it alive for all
    // of build, and the parts that read its data are left out when it is null.
    const std::shared_ptr<QEVForumTopic> topic = m_topic.lock();
    QWidget* content = contentView();
    const int W = QEVWindow::screenSize().width();

    m_dateView = new QEVDateView(content);
    m_dateView->move(10, 10);
    if (topic)
        m_dateView->setDate(topic->time);

    if (topic && m_layout.showsText) {
        m_contentLabel = QEVTopicListCell::makeContentLabel(m_layout, topic->content(), content);
        connect(m_contentLabel, &QEVContentLabel::didClickedLabel, this,
                [this](QEVContentLabel* label) { Q_EMIT didClickedShowAllContent(label->text()); });
        connect(m_contentLabel, &QEVContentLabel::didLongPressLabel, this,
                [this](QEVContentLabel* label) {
                    Q_EMIT didLongPressView(label, contentView(), label->text());
                });
        connect(m_contentLabel, &QEVContentLabel::didSelectLinkWithURL, this,
                [this](QEVContentLabel*, const QString& link) {
                    // The link's text decides which signal goes out: a web address or a phone
                    // number. Another kind of target emits nothing.
                    const QEVLinkTarget target = Utils::linkTargetFromText(link);
                    if (target.kind == QEVLinkTarget::Kind::Url)
                        Q_EMIT didclickedWithHttp(QUrl(target.value));
                    else if (target.kind == QEVLinkTarget::Kind::Tel)
                        Q_EMIT didclickedWithTel(target.value);
                });
    }

    if (m_layout.showsFlower || !m_layout.gridFrame.isEmpty()) {
        // A tap opens the photo browser by itself; long presses report nothing here.
        m_girdImageView = new QEVGirdImageView(pixelRect(m_layout.gridFrame), content);
        // The flower and the pictures share one grid view, and the flower wins when the layout
        // asks for it. The thumbnail and full-size addresses are passed together, as two lists
        // that belong to the same pictures.
        if (m_layout.showsFlower)
            m_girdImageView->setImages({QEVImages::named(QStringLiteral("MessageFlower"))});
        else if (topic)
            m_girdImageView->setThumbImageURLs(topic->thumbUrl, topic->imgUrl);
        m_girdImageView->move(pixelRect(m_layout.gridFrame).topLeft());
    }

    // Rounded once and used for both buttons, so delete and comment stay on the same pixel line.
    const int buttonY = int(std::round(m_layout.timeY));
    m_deleteButton = QEVTopicListCell::makeDeleteButton(m_layout, content);
    m_deleteButton->move(int(kContentLeft), buttonY);
    connect(m_deleteButton, &XButton::clicked, this, [this] {
        // The topic is looked up at the tap, not captured when the row is built. If it is gone by
        // then the tap does nothing, and the handler doesn't keep a deleted topic alive.
        if (const auto topic = this->topic())
            Q_EMIT didClickedDeleteTopicWithTopic(topic);
    });

    m_commentButton = QEVTopicListCell::makeCommentButton(buttonY, content);
    connect(m_commentButton, &XButton::clicked, this, [this] {
        if (const auto topic = this->topic())
            Q_EMIT didClickedAddCommentLikeWithTopic(topic, m_commentButton);
    });

    if (topic && m_layout.showsComments) {
        m_commentView = QEVTopicListCell::makeCommentView(m_layout, topic, true, false, content);
        // Passes the comment view's signals on through the row, so the page has to connect to the
        // row alone.
        forwardCommentViewSignals(m_commentView, this);
    }

    if (m_layout.showsFoldRow) {
        m_contentFoldButton = QEVTopicListCell::makeFoldButton(
            m_layout, QEVAppStyle::boldSystemFont(13), kLinkColor, content);
        connect(m_contentFoldButton, &XButton::clicked, this,
                &QEVUserPageListCell::toggleContentFold);
        m_foldArrowImageView = QEVTopicListCell::makeFoldArrow(m_layout, content);
    }

    m_lineView = QEVTopicListCell::makeLineView(QRect(0, 0, W, 1), content);

    // Card type 0 stands for no card.
    if (topic && m_layout.cardType != 0)
        buildCard(topic);
}

void QEVUserPageListCell::buildCard(const std::shared_ptr<QEVForumTopic>& topic)
{
    const QRect frame = pixelRect(m_layout.cardFrame);
    // Each tap handler below copies this URL, so a tap reports the address the card was built
    // with, whatever becomes of the topic afterwards.
    const QUrl url(topic->url);
    QEVTopicCardView* card = nullptr;
    // Cards report taps only; their long presses are not connected on this page.
    switch (ForumTopicType(m_layout.cardType)) {
    case ForumTopicType::FileShare: {
        auto* view = new QEVTopicShareView(frame, contentView());
        view->actionBlock = [this, url] { Q_EMIT didclickedShareViewWithURL(url); };
        card = view;
        break;
    }
    case ForumTopicType::PublicShare: {
        auto* view = new QEVTopicPubShareView(frame, contentView());
        view->actionBlock = [this, url] { Q_EMIT didclickedPubShareViewWithURL(url); };
        card = view;
        break;
    }
    case ForumTopicType::AppShare: {
        auto* view = new QEVTopicAppShareView(frame, contentView());
        view->actionBlock = [this, url] { Q_EMIT didclickedAppShareViewWithURL(url); };
        card = view;
        break;
    }
    // No tap handler is set for this card here, unlike the three above.
    case ForumTopicType::Performance:
        card = new QEVTopicPerformanceView(frame, contentView());
        break;
    // Another type gets no card view, and m_cardView stays null, so users of cardView() must allow
    // for that.
    default:
        return;
    }
    card->setTopic(topic);
    card->move(frame.topLeft());
    m_cardView = card;
}
