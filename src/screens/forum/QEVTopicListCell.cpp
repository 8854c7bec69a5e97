/*
 * Works out the geometry of a forum topic row from the topic's data and then builds the row's
 * widgets at those places. layoutFor() runs a y position down the row, through text, fold row,
 * attachment, time line and comments, and records the frames in a QEVTopicCellLayout without
 * creating a widget. The cell's constructor stores that layout and build() turns it into views, so
 * text must be measured and drawn with the same fonts. The topic is held weakly and looked up
 * again when something is tapped, and user actions leave the row as signals.
 */
#include "screens/forum/QEVTopicListCell.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVForumTopic.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicCellButton.h"
#include "screens/forum/QEVTopicAppShareView.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "screens/forum/QEVTopicPubShareView.h"
#include "screens/forum/QEVTopicShareView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVWindow.h"
#include "ui/XButton.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

const QColor kNameColor(40, 77, 134);
const QColor kTimeColor(137, 137, 137);
const QColor kLineColor(230, 230, 230);
// The platform's light grey, behind a clipped long text.
const QColor kClippedTextBackground(170, 170, 170);
constexpr qreal kFoldRowHeight = 25;
constexpr qreal kBlockGap = 10;
constexpr int kFoldedLines = 6;
constexpr int kClippedLines = 2;

QRect pixelRect(const QRectF& frame)
{
    return QRect(int(std::round(frame.x())), int(std::round(frame.y())),
                 int(std::round(frame.width())), int(std::ceil(frame.height())));
}

// layoutTextBlock() measures with this font and makeContentLabel() draws with it; if the two
// differed, line counts and frames would no longer fit the text.
QFont textFont()
{
    return QEVAppStyle::systemFont(QEVTopicListCell::kFontSize);
}

QFont timeFont()
{
    return QEVAppStyle::systemFont(QEVTopicListCell::kTimeFontSize);
}

} // namespace

// ---- Layout

QEVTopicCellContext QEVTopicCellContext::current(qint8 role, bool isUnFoldCmt)
{
    // Gathers the application's state in one place, so that layoutFor() works from the context
    // handed to it and can be given other values for width, user, aliases and measurer.
    QEVTopicCellContext context;
    context.screenWidth = QEVWindow::screenSize().width();
    context.role = role;
    context.isUnFoldCmt = isUnFoldCmt;
    context.ownUserId = QEVSetting::sharedSetting()->userId();
    context.aliasOf = [](qint64 userId) -> std::optional<QString> {
        const QEVContactUserPtr contact = QEVContactDataHandler::handler()->getContact(userId);
        // No contact means no alias, and authorNameFor() then falls back on the name the topic
        // carries.
        if (!contact)
            return std::nullopt;
        return contact->alias;
    };
    context.measurer = &QEVTextMeasurer::instance();
    return context;
}

// Chooses how a text is shown by its measured line count. Up to 8 lines appear whole, although a
// folded text shows 6, so that folding hides at least 3 lines; 9 to 12 lines can be folded, and 13
// or more are clipped to 2 whatever contentFoldType says.
QEVTopicTextFold QEVTopicListCell::textFoldFor(int lineCount, qint64 contentFoldType)
{
    if (lineCount <= 8)
        return QEVTopicTextFold::Whole;
    if (lineCount <= 12)
        return contentFoldType == 2 ? QEVTopicTextFold::Unfolded : QEVTopicTextFold::Folded;
    return QEVTopicTextFold::Clipped;
}

int QEVTopicListCell::numberOfLinesFor(QEVTopicTextFold fold)
{
    switch (fold) {
    case QEVTopicTextFold::Folded:
        return kFoldedLines;
    case QEVTopicTextFold::Clipped:
        return kClippedLines;
    case QEVTopicTextFold::Whole:
    case QEVTopicTextFold::Unfolded:
        break;
    }
    // 0 stands for no limit; layoutTextBlock() then keeps the full height.
    return 0;
}

QString QEVTopicListCell::authorNameFor(const QEVForumTopic& topic, qint64 ownUserId,
                                        const QEVCommentView::AliasLookup& aliasOf)
{
    if (topic.author == ownUserId || !aliasOf)
        return topic.authorName;
    return aliasOf(topic.author).value_or(topic.authorName);
}

// Places the text at (x, y) and returns the y below it, without a gap. When there is nothing to
// place, y comes back unchanged and showsText is not set, which tells layoutFor() to add neither
// fold row nor gap.
qreal QEVTopicListCell::layoutTextBlock(const QEVForumTopic& topic, qreal contentWidth, qreal x,
                                        qreal y, const QEVTextMeasurer& measurer,
                                        QEVTopicCellLayout& layout)
{
    // A performance topic shows its words inside its card, so a text block would repeat them.
    if (topic.content().isEmpty() || ForumTopicType(topic.type) == ForumTopicType::Performance)
        return y;
    // The height is unbounded so that the full line count comes back; the choice of fold depends
    // on it.
    const QEVTextBlockSize measured = measurer.textBlockSize(
        QEVMessageLable::shownTextForText(topic.content()), textFont(),
        QEVContentLabel::kDefaultLineSpacing,
        QSizeF(contentWidth, std::numeric_limits<qreal>::max()));
    // Keeps the division below from failing on a count of 0.
    const int n = qMax(1, measured.lineCount);
    const qreal h = measured.size.height();
    layout.showsText = true;
    layout.lineCount = measured.lineCount;
    layout.fullTextHeight = h;
    layout.fold = textFoldFor(measured.lineCount, topic.contentFoldType);
    layout.numberOfLines = numberOfLinesFor(layout.fold);
    const qreal shown = layout.numberOfLines == 0 ? h : h * layout.numberOfLines / n;
    layout.contentFrame = QRectF(x, y, contentWidth, shown);
    // A clipped text gets no fold row, as it cannot be unfolded in place.
    layout.showsFoldRow =
        layout.fold == QEVTopicTextFold::Folded || layout.fold == QEVTopicTextFold::Unfolded;
    return y + shown;
}

// Places the one attachment the topic type calls for and returns the y below it, with kBlockGap
// already added. A topic without one returns y as it came, so no double gap arises before the time
// line.
qreal QEVTopicListCell::layoutAttachment(const QEVForumTopic& topic, qreal W, qreal x,
                                         qreal gridX, qreal y, const QEVTextMeasurer& measurer,
                                         QEVTopicCellLayout& layout)
{
    const qreal contentWidth = topicCellContentWidth(W);
    const qreal side = QEVGirdImageView::girdImageViewSize(W);
    const qreal gridWidth = QEVGirdImageView::gridWidth(W);
    switch (ForumTopicType(topic.type)) {
    case ForumTopicType::Flower:
        // The flower is the grid's one local picture; a flower topic has no pictures besides.
        layout.showsFlower = true;
        layout.gridFrame =
            QRectF(gridX, y, gridWidth, QEVGirdImageView::gridHeight(1, side, false));
        y += layout.gridFrame.height() + kBlockGap;
        break;
    case ForumTopicType::Performance:
        // build() makes a card when this is not 0, and buildCard() picks the view by it, so it is
        // set just in the branches that have a card.
        layout.cardType = topic.type;
        layout.cardFrame = QRectF(x, y, contentWidth,
                                  QEVTopicPerformanceView::heightFor(
                                      topic.content(), contentWidth,
                                      QEVTopicPerformanceView::kMinimumHeight - 10, measurer));
        y += layout.cardFrame.height() + kBlockGap;
        break;
    case ForumTopicType::FileShare:
    case ForumTopicType::PublicShare:
    case ForumTopicType::AppShare:
        layout.cardType = topic.type;
        layout.cardFrame = QRectF(QPointF(x, y), QEVTopicCardView::linkCardSize(W));
        y += layout.cardFrame.height() + kBlockGap;
        break;
    default:
        if (!topic.thumbUrl.isEmpty()) {
            layout.pictureCount = int(topic.imgUrl.size());
            layout.gridFrame =
                QRectF(gridX, y, gridWidth,
                       QEVGirdImageView::gridHeight(layout.pictureCount, side, true));
            y += layout.gridFrame.height() + kBlockGap;
        }
        break;
    }
    return y;
}

QEVTopicCellLayout QEVTopicListCell::layoutFor(const QEVForumTopic& topic,
                                               const QEVTopicCellContext& context)
{
    const QEVTextMeasurer& measurer = context.measurer ? *context.measurer
                                                       : QEVTextMeasurer::instance();
    const qreal W = context.screenWidth;
    const qreal contentWidth = topicCellContentWidth(W);
    QEVTopicCellLayout layout;
    layout.screenWidth = W;
    layout.name = authorNameFor(topic, context.ownUserId, context.aliasOf);
    // Delete is offered on the user's own topics, and on anyone's when the role is 2.
    layout.showsDelete = topic.author == context.ownUserId || context.role == 2;

    qreal y = kContentTop;
    const qreal textBottom = layoutTextBlock(topic, contentWidth, 60, y, measurer, layout);
    if (layout.showsText) {
        y = textBottom;
        if (layout.showsFoldRow) {
            // With a width of 375 the button covers x 250 to 330 and the arrow 330 to 355, so the
            // two touch and leave 20 at the right edge.
            layout.foldButtonFrame = QRectF(W - 125, y, 80, kFoldRowHeight);
            layout.foldArrowFrame = QRectF(W - 45, y, 25, kFoldRowHeight);
            y += kFoldRowHeight;
        }
        y += kBlockGap;
    }
    y = layoutAttachment(topic, W, 60, 60, y, measurer, layout);

    layout.timeY = y;
    layout.timeHeight = std::ceil(measurer.lineHeight(timeFont()));
    y += layout.timeHeight;

    // Likes share the comment block, so one like is enough to open it even without comments.
    if (!topic.comments().isEmpty() || !topic.likes.isEmpty()) {
        const QEVCommentView::Layout block = QEVCommentView::layoutForTopic(
            topic, QEVCommentView::commentLineWidth(W), context.isUnFoldCmt, context.ownUserId,
            context.aliasOf ? context.aliasOf
                            : [](qint64) -> std::optional<QString> { return std::nullopt; },
            measurer);
        layout.showsComments = true;
        layout.commentFrame = QRectF(60, y + 5, QEVCommentView::commentLineWidth(W),
                                     block.height);
        y += 5 + block.height;
    }

    layout.lineY = y + 10;
    // The row ends half a point under the line's top: a content end at y 200 gives a line at 210
    // and a height of 210.5.
    layout.height = y + 10 + 0.5;
    return layout;
}

// Builds from the layout and the text alone, without touching the cell's members. The line limit
// must be the one from the layout, since contentFrame was cut to that many lines.
QEVContentLabel* QEVTopicListCell::makeContentLabel(const QEVTopicCellLayout& layout,
                                                    const QString& text, QWidget* parent)
{
    auto* label = new QEVContentLabel(pixelRect(layout.contentFrame), parent);
    label->label()->setFont(textFont());
    label->setTextColor(Qt::black);
    label->setText(text);
    label->setNumberOfLines(layout.numberOfLines);
    if (layout.fold == QEVTopicTextFold::Clipped) {
        label->setEnableMaskButton(true);
        // The palette colour below needs this switch; a plain child widget does not paint its own
        // background otherwise.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, kClippedTextBackground);
        label->setPalette(palette);
    }
    return label;
}

XButton* QEVTopicListCell::makeDeleteButton(const QEVTopicCellLayout& layout, QWidget* parent)
{
    auto* button = new QEVTopicCellButton(parent);
    button->setText(QStringLiteral("删除"));
    button->setFont(QEVAppStyle::boldSystemFont(12));
    button->setTitleColor(kNameColor);
    // Size alone: placeTimeRow() finds the position, because it depends on the width of the time
    // text. The button is made even when it stays hidden, so that placeTimeRow() can move it
    // without a check.
    button->resize(25, 25);
    button->setVisible(layout.showsDelete);
    return button;
}

XButton* QEVTopicListCell::makeCommentButton(int y, QWidget* parent)
{
    auto* button = new QEVTopicCellButton(parent);
    button->setPicture(QEVImages::named(QStringLiteral("TopicCellCommentLikeButton")));
    // On a screen 375 wide this puts x at 330 and leaves 10 to the right. The x is final, while
    // build() passes 0 for y and placeTimeRow() corrects it.
    button->setGeometry(QEVWindow::screenSize().width() - 45, y, 35, 35);
    return button;
}

XButton* QEVTopicListCell::makeFoldButton(const QEVTopicCellLayout& layout, const QFont& font,
                                          const QColor& color, QWidget* parent)
{
    auto* button = new QEVTopicCellButton(parent, Qt::AlignRight);
    button->setFont(font);
    button->setTitleColor(color);
    // The title names what a tap will do, not the present state.
    button->setText(layout.fold == QEVTopicTextFold::Folded ? QStringLiteral("显示全文")
                                                            : QStringLiteral("收起"));
    button->setGeometry(pixelRect(layout.foldButtonFrame));
    return button;
}

QEVImageView* QEVTopicListCell::makeFoldArrow(const QEVTopicCellLayout& layout, QWidget* parent)
{
    auto* arrow = new QEVImageView(parent);
    arrow->setContentMode(QEVImageView::ContentMode::AspectFit);
    arrow->setImage(QEVImages::named(layout.fold == QEVTopicTextFold::Folded
                                         ? QStringLiteral("TopicCellUnFoldButton")
                                         : QStringLiteral("TopicCellFoldButton")));
    arrow->setGeometry(pixelRect(layout.foldArrowFrame));
    return arrow;
}

QWidget* QEVTopicListCell::makeLineView(const QRect& frame, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kLineColor);
    line->setPalette(palette);
    line->setGeometry(frame);
    return line;
}

QEVCommentView* QEVTopicListCell::makeCommentView(const QEVTopicCellLayout& layout,
                                                  const std::shared_ptr<QEVForumTopic>& topic,
                                                  bool forUserPage, bool isDefaultUnFold,
                                                  QWidget* parent)
{
    const QRect frame = pixelRect(layout.commentFrame);
    auto* view = new QEVCommentView(frame, parent);
    view->setIsUsedForUserPage(forUserPage);
    view->setIsDefaultUnFold(isDefaultUnFold);
    view->setTopic(topic);
    view->move(frame.topLeft());
    return view;
}

// Switches the stored fold state between 1 and 2 and tells whether it did. It changes the topic
// itself, not the row, so the new state shows once a layout is computed from the topic again. A
// value other than 1 or 2 is left as it is.
bool QEVTopicListCell::flipContentFold(QEVForumTopic& topic)
{
    if (topic.contentFoldType == 1)
        topic.contentFoldType = 2;
    else if (topic.contentFoldType == 2)
        topic.contentFoldType = 1;
    else
        return false;
    return true;
}

// ---- The row

QEVTopicListCell::QEVTopicListCell(const std::shared_ptr<QEVForumTopic>& topic, qint8 role,
                                   qint64 index, bool isUnFoldCmt, QWidget* parent)
    : QEVTopicListCell(topic,
                       topic ? layoutFor(*topic, QEVTopicCellContext::current(role, isUnFoldCmt))
                             : QEVTopicCellLayout(),
                       role, index, isUnFoldCmt, parent)
{
}

// Takes a layout computed beforehand, which spares measuring the text again; the other constructor
// computes one and delegates here. The layout must stem from the same topic, since build()
// combines its frames with the topic's data. The base stores both before build() reads them.
QEVTopicListCell::QEVTopicListCell(const std::shared_ptr<QEVForumTopic>& topic,
                                   const QEVTopicCellLayout& layout, qint8 role, qint64 index,
                                   bool isUnFoldCmt, QWidget* parent)
    : QEVTopicRowCell(topic, layout, index, parent)
    , m_role(role)
    , m_isUnFoldCmt(isUnFoldCmt)
{
    build();
}

QEVTopicListCell::~QEVTopicListCell() = default;

// Left empty because build() sets the frames once and placeTimeRow() moves what depends on the
// time text.
void QEVTopicListCell::layoutSubviews() { }

void QEVTopicListCell::build()
{
    // The lock fails when the topic is gone or was never given; the row then still gets its fixed
    // views but no avatar picture, date, text, comments or card.
    const std::shared_ptr<QEVForumTopic> topic = m_topic.lock();
    QWidget* content = contentView();
    const int W = QEVWindow::screenSize().width();

    m_avatarImageView = new QEVImageView(content);
    m_avatarImageView->setGeometry(10, 20, 40, 40);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_avatarImageView->setUserInteractionEnabled(true);
    m_avatarImageView->installEventFilter(this);

    m_titleLabel = new QLabel(content);
    m_titleLabel->setGeometry(60, 20, int(topicCellContentWidth(W)), 20);
    m_titleLabel->setFont(textFont());
    QPalette namePalette = m_titleLabel->palette();
    namePalette.setColor(QPalette::WindowText, kNameColor);
    m_titleLabel->setPalette(namePalette);
    m_titleLabel->setText(m_layout.name);
    m_titleLabel->installEventFilter(this);

    m_dateLabel = new QEVAutoRefreshTimeLabel(content);
    m_dateLabel->setFont(timeFont());
    QPalette timePalette = m_dateLabel->palette();
    timePalette.setColor(QPalette::WindowText, kTimeColor);
    m_dateLabel->setPalette(timePalette);
    m_dateLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    if (topic) {
        QEVImageLoader::shared()->setImage(
            m_avatarImageView, QUrl(topic->authorURL),
            QEVImages::named(QStringLiteral("Avatar_default_medium.png")));
        m_dateLabel->setDate(topic->time);
        buildText(*topic);
    }

    if (m_layout.showsFlower || !m_layout.gridFrame.isEmpty()) {
        m_girdImageView = new QEVGirdImageView(pixelRect(m_layout.gridFrame),
                                               content);
        if (m_layout.showsFlower) {
            // The flower is a local picture without a URL, so long presses are connected in the
            // other branch alone.
            m_girdImageView->setImages({QEVImages::named(QStringLiteral("MessageFlower"))});
        } else if (topic) {
            m_girdImageView->setThumbImageURLs(topic->thumbUrl, topic->imgUrl);
            connect(m_girdImageView, &QEVGirdImageView::didLongPressGirdImageView, this,
                    [this](const QUrl& url, QEVImageView* view) {
                        Q_EMIT didlongPressGirdImageView(view, url, m_girdImageView, this->topic());
                    });
        }
        m_girdImageView->move(pixelRect(m_layout.gridFrame).topLeft());
    }

    m_deleteButton = makeDeleteButton(m_layout, content);
    // The topic is fetched at the tap instead of being captured, since a captured pointer would
    // keep it alive for as long as the connection exists. With the topic gone, the tap sends
    // nothing.
    connect(m_deleteButton, &XButton::clicked, this, [this] {
        if (const auto topic = this->topic())
            Q_EMIT didClickedDeleteTopicWithTopic(topic);
    });

    m_commentButton = makeCommentButton(0, content);
    connect(m_commentButton, &XButton::clicked, this, [this] {
        if (const auto topic = this->topic())
            Q_EMIT didClickedAddCommentLikeWithTopic(topic, m_commentButton);
    });

    if (topic)
        buildComments(topic);

    if (m_layout.showsFoldRow) {
        m_contentFoldButton = makeFoldButton(m_layout, QEVAppStyle::systemFont(13), kNameColor,
                                             content);
        connect(m_contentFoldButton, &XButton::clicked, this,
                &QEVTopicListCell::toggleContentFold);
        m_foldArrowImageView = makeFoldArrow(m_layout, content);
    }

    m_lineView = makeLineView(QRect(0, int(std::round(m_layout.lineY)), W, 1), content);

    if (topic && m_layout.cardType != 0)
        buildCard(topic);

    // Needs the time label with its date and both buttons, so it comes after they are made.
    placeTimeRow();
    // "刚刚" becomes "1分钟前" while the row shows: the label keeps fitting its text.
    connect(m_dateLabel, &QEVAutoRefreshTimeLabel::timeTextChanged, this,
            [this] { placeTimeRow(); });
}

void QEVTopicListCell::buildText(const QEVForumTopic& topic)
{
    if (!m_layout.showsText)
        return;
    m_contentLabel = makeContentLabel(m_layout, topic.content(), contentView());
    connect(m_contentLabel, &QEVContentLabel::didClickedLabel, this,
            [this](QEVContentLabel* label) { Q_EMIT didClickedShowAllContent(label->text()); });
    connect(m_contentLabel, &QEVContentLabel::didLongPressLabel, this,
            [this](QEVContentLabel* label) {
                Q_EMIT didLongPressTopicView(label, contentView(), label->text(), this->topic());
            });
    connect(m_contentLabel, &QEVContentLabel::didSelectLinkWithURL, this,
            [this](QEVContentLabel*, const QString& link) { dispatchTextLink(link); });
}

void QEVTopicListCell::buildCard(const std::shared_ptr<QEVForumTopic>& topic)
{
    const QRect frame = pixelRect(m_layout.cardFrame);
    m_shareUrl = QUrl(topic->url);
    QEVTopicCardView* card = nullptr;
    const QUrl url = m_shareUrl;
    switch (ForumTopicType(m_layout.cardType)) {
    case ForumTopicType::FileShare:
        m_shareView = new QEVTopicShareView(frame, contentView());
        m_shareView->actionBlock = [this, url] { Q_EMIT didclickedShareViewWithURL(url); };
        connect(m_shareView, &QEVTopicShareView::didLongPressShareView, this,
                [this](QEVTopicShareView* view) {
                    Q_EMIT didlongPressShareView(view, m_shareUrl, this, this->topic());
                });
        card = m_shareView;
        break;
    case ForumTopicType::PublicShare:
        m_pubShareView = new QEVTopicPubShareView(frame, contentView());
        m_pubShareView->actionBlock = [this, url] { Q_EMIT didclickedPubShareViewWithURL(url); };
        connect(m_pubShareView, &QEVTopicPubShareView::didLongPressPublicView, this,
                [this](QEVTopicPubShareView* view) {
                    Q_EMIT didlongPressPubShareView(view, m_shareUrl, this, this->topic());
                });
        card = m_pubShareView;
        break;
    case ForumTopicType::AppShare:
        m_appShareView = new QEVTopicAppShareView(frame, contentView());
        m_appShareView->actionBlock = [this, url] { Q_EMIT didclickedAppShareViewWithURL(url); };
        // The application card is long-pressed like the file card.
        connect(m_appShareView, &QEVTopicAppShareView::didLongPressAppShareView, this,
                [this](QEVTopicAppShareView* view) {
                    Q_EMIT didlongPressShareView(view, m_shareUrl, this, this->topic());
                });
        card = m_appShareView;
        break;
    case ForumTopicType::Performance:
        m_performanceView = new QEVTopicPerformanceView(frame, contentView());
        connect(m_performanceView, &QEVTopicPerformanceView::didLoginPressPerformance, this,
                [this](QLabel* label) {
                    Q_EMIT didLongPressPerformanceView(label, m_performanceView, label->text(),
                                                       this->topic());
                });
        card = m_performanceView;
        break;
    default:
        return;
    }
    card->setTopic(topic);
    card->move(frame.topLeft());
}

void QEVTopicListCell::buildComments(const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!m_layout.showsComments)
        return;
    // The fold state passed here has to match the one the layout was computed with, or the view
    // would not fit commentFrame.
    m_commentView = makeCommentView(m_layout, topic, false, m_isUnFoldCmt, contentView());
    forwardCommentViewSignals(m_commentView, this);
}

// Runs at the end of build() and again when the time text changes. Just the width of the label and
// the x of the delete button depend on that text, so the row's height stays as laid out.
void QEVTopicListCell::placeTimeRow()
{
    // The time label fits its text; delete follows it 10 to the right, and both buttons centre
    // on it.
    const int timeHeight = int(std::ceil(m_layout.timeHeight));
    const int timeY = int(std::round(m_layout.timeY));
    // Rounded up so the last character is not cut: 42.3 becomes 43 and puts the delete button at
    // 60 + 43 + 10 = 113.
    const int timeWidth = int(std::ceil(
        QFontMetricsF(m_dateLabel->font()).horizontalAdvance(m_dateLabel->text())));
    m_dateLabel->setGeometry(60, timeY, timeWidth, timeHeight);
    const qreal middle = m_layout.timeY + m_layout.timeHeight / 2;
    // 12.5 and 17.5 are half the heights of the 25 and 35 high buttons. With timeY 100 and a
    // height of 15 the middle is 107.5, which puts delete at 95 and comment at 90.
    m_deleteButton->move(60 + timeWidth + 10, int(std::round(middle - 12.5)));
    m_commentButton->move(m_commentButton->x(), int(std::round(middle - 17.5)));
}

QEVTopicRowCell::QEVTopicRowCell(const std::shared_ptr<QEVForumTopic>& topic,
                                 const QEVTopicCellLayout& layout, qint64 index, QWidget* parent)
    : QEVTableViewCell(Style::Default, QString(), parent)
    , m_topic(topic)
    , m_layout(layout)
    , m_index(index)
{
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(Qt::white);
    setSeparatorInset(-1);
}

QEVTopicRowCell::~QEVTopicRowCell() = default;

// Flips the state on the topic and reports it, leaving the row's own views untouched: whoever
// listens has to have the row laid out anew. Nothing is sent when the topic is gone or its fold
// state was not flipped.
void QEVTopicRowCell::toggleContentFold()
{
    const std::shared_ptr<QEVForumTopic> topic = m_topic.lock();
    if (topic && QEVTopicListCell::flipContentFold(*topic))
        Q_EMIT didClickedFoldTopic(topic);
}

void QEVTopicListCell::dispatchTextLink(const QString& linkText)
{
    // The text makes only web and phone links.
    const QEVLinkTarget target = Utils::linkTargetFromText(linkText);
    if (target.kind == QEVLinkTarget::Kind::Url)
        Q_EMIT didclickedWithHttp(QUrl(target.value));
    else if (target.kind == QEVLinkTarget::Kind::Tel)
        Q_EMIT didclickedWithTel(target.value);
}

// Reports a tap on the avatar or the name with the author's id. Releases count rather than
// presses, so QEVTapRule can judge the finished gesture.
bool QEVTopicListCell::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_avatarImageView || watched == m_titleLabel)
        && event->type() == QEvent::MouseButtonRelease) {
        auto* view = static_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto topic = m_topic.lock();
        if (topic && QEVTapRule::isTap(view, mouse))
            Q_EMIT didClickedUserWithUserId(topic->author);
    }
    if ((watched == m_avatarImageView || watched == m_titleLabel)
        && event->type() == QEvent::MouseButtonPress)
        event->accept();
    // The event still goes to the base filter, so handling a tap here does not swallow it.
    return QEVTableViewCell::eventFilter(watched, event);
}
