/*
 * Shows a small rounded bar with a like and a comment button that grows leftwards from a point and
 * later fades away. showFromPoint() and hide() run their motion through QEVAnimator, and both
 * raise m_generation, so the steps of an older animation find their number outdated and do
 * nothing. A tap on a button records an analytics event, starts the fade and then runs the host's
 * block, if one is set. Opacity goes through setAlpha(), which keeps m_alpha in step with the
 * widget.
 */
#include "screens/forum/QEVTopicCommentLikeView.h"

#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/UtilsUI.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kBarColor(222, 223, 224);
const QColor kPressedColor(200, 200, 200);
// The platform's grey.
const QColor kTitleColor(128, 128, 128);
constexpr qreal kCornerRadius = 5;

// The button takes its background as a picture, so a flat colour has to be wrapped in a small
// filled pixmap.
QPixmap plainPicture(const QColor& color)
{
    QPixmap picture(4, 4);
    picture.fill(color);
    return picture;
}

} // namespace

QEVTopicCommentLikeView::QEVTopicCommentLikeView(QWidget* parent)
    : QWidget(parent)
    , m_likeButton(makeButton(QStringLiteral("赞"), QStringLiteral("TopicCellLikeButton")))
    , m_devideLine(new QEVImageView(this))
    , m_commentButton(makeButton(QStringLiteral("评论"), QStringLiteral("TopicCellCommentButton")))
{
    resize(0, kHeight);
    // The base hide is named outright because this class's own hide() fades and returns early on a
    // hidden widget. Hiding explicitly also keeps the bar away when its parent is shown.
    QWidget::hide();
    m_devideLine->setContentMode(QEVImageView::ContentMode::ScaleToFill);
    m_devideLine->setImage(QEVImages::named(QStringLiteral("TopicCellVerticalLine")));
    connect(m_likeButton, &QEVButton::clicked, this, &QEVTopicCommentLikeView::likeTapped);
    connect(m_commentButton, &QEVButton::clicked, this, &QEVTopicCommentLikeView::commentTapped);
}

QEVTopicCommentLikeView::~QEVTopicCommentLikeView() = default;

QEVButton* QEVTopicCommentLikeView::makeButton(const QString& title, const QString& image)
{
    auto* button = new QEVButton(this);
    button->setText(title);
    button->setFont(QEVAppStyle::systemFont(15));
    button->setTitleColor(kTitleColor);
    button->setTitleColor(kTitleColor, QEVButton::State::Highlighted);
    button->setTitleEdgeInsets(QMarginsF(5, 0, 0, 0));
    button->setImage(QEVImages::named(image));
    button->setBackgroundImage(plainPicture(kPressedColor), QEVButton::State::Highlighted);
    return button;
}

void QEVTopicCommentLikeView::resizeEvent(QResizeEvent*)
{
    // Two buttons of one width with a 1-point line between them and 1 point on each side.
    const int w = width();
    const int h = height();
    // At the full width of 150 this gives (150 - 3) / 2 = 73: the line sits at x 74 and the
    // comment button runs from 76 for 74, taking the odd pixel. The lower bound of 0 matters while
    // the bar grows from no width.
    const int buttonWidth = qMax(0, (w - 3) / 2);
    m_likeButton->setGeometry(0, 0, buttonWidth, h);
    m_devideLine->setGeometry(buttonWidth + 1, 5, 1, qMax(0, h - 10));
    m_commentButton->setGeometry(buttonWidth + 3, 0, qMax(0, w - buttonWidth - 3), h);
    // The bar clips its content to its rounded shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(w > 0 ? QRegion(shape.toFillPolygon().toPolygon()) : QRegion());
}

void QEVTopicCommentLikeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, kBarColor);
}

void QEVTopicCommentLikeView::setCanLike(bool canLike)
{
    m_likeButton->setText(canLike ? QStringLiteral("赞") : QStringLiteral("取消"));
    m_likeButton->setImage(QEVImages::named(canLike ? QStringLiteral("TopicCellLikeButton")
                                                    : QStringLiteral("TopicCellCancelLikeButton")));
}

void QEVTopicCommentLikeView::showFromPoint(const QPointF& point, bool canLike)
{
    // A bar that is fading out counts as not showing, so the same point opens it again.
    if (isShowing() && m_lastPoint == point) {
        hide();
        return;
    }
    setCanLike(canLike);
    m_lastPoint = point;
    // Outruns a running fade, whose last step would otherwise hide the bar just opened. That step
    // now returns before it clears m_hiding, hence the reset below.
    const int generation = ++m_generation;
    m_hiding = false;
    setAlpha(1);
    const int right = int(std::round(point.x()));
    const int top = int(std::round(point.y() - kHeight / 2.0));
    setGeometry(right, top, 0, kHeight);
    QWidget::show();
    raise();
    QEVAnimator::animate(this, kAnimationMsec, [this, right, top, generation](qreal progress) {
        if (generation != m_generation)
            return;
        // The right edge stays put: for x 300, half-way gives a width of 75 and a left edge of
        // 225.
        const int w = int(std::round(kShownWidth * progress));
        setGeometry(right - w, top, w, kHeight);
    });
}

void QEVTopicCommentLikeView::hide()
{
    if (isHidden() || m_hiding)
        return;
    m_hiding = true;
    // Also stops a slide still under way, so the bar fades at the width it had reached.
    const int generation = ++m_generation;
    setAlpha(1);
    QEVAnimator::animate(
        this, kAnimationMsec,
        [this, generation](qreal progress) {
            if (generation == m_generation)
                setAlpha(1 - progress);
        },
        [this, generation] {
            if (generation != m_generation)
                return;
            QWidget::hide();
            m_hiding = false;
            setAlpha(1);
        });
}

void QEVTopicCommentLikeView::setAlpha(qreal alpha)
{
    m_alpha = alpha;
    UtilsUI::setOpacity(this, alpha);
}

void QEVTopicCommentLikeView::likeTapped()
{
    QEVPlatform::analytics()->event(QStringLiteral("event_forum_like"));
    hide();
    if (likeBlock)
        likeBlock();
}

void QEVTopicCommentLikeView::commentTapped()
{
    QEVPlatform::analytics()->event(QStringLiteral("event_forum_comment"));
    hide();
    if (commentBlock)
        commentBlock();
}
