#include "ui/QEVCommentLabel.h"

#include "entity/QEVComment.h"
#include "foundation/QEVTimer.h"
#include "ui/QEVHighlightView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVTapRule.h"

#include <QMouseEvent>

#include <cmath>

QEVCommentLabel::QEVCommentLabel(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_bgView(new QEVHighlightView(this))
    , m_label(new QEVMessageLable(QRect(QPoint(0, 0), frame.size()), this))
    , m_tapTimer(std::make_unique<QEVTimer>())
{
    setGeometry(frame);
    m_label->setLineSpacing(kDefaultLineSpacing);
    m_label->setLinkColor(linkColor());
    m_label->installEventFilter(this);
    m_tapTimer->setSingleShot(true);
    connect(m_tapTimer.get(), &QEVTimer::timeout, this, [this] {
        m_bgView->setHighlighted(false);
        Q_EMIT didClickedLabel(this);
    });
    connect(m_label, &QEVMessageLable::didLongPressLabel, this, [this] {
        m_bgView->setHighlighted(true);
        Q_EMIT didLongPressLabel(this);
    });
    connect(m_label, &QEVMessageLable::didSelectLinkWithURL, this,
            [this](QEVMessageLable*, const QString& url) { Q_EMIT didSelectLinkWithURL(this, url); });
    connect(QEVMenuController::sharedMenuController(), &QEVMenuController::didHideMenu, this,
            [this] { m_bgView->setHighlighted(false); });
}

QEVCommentLabel::~QEVCommentLabel() = default;

bool QEVCommentLabel::isHighlighted() const
{
    return m_bgView->isHighlighted();
}

void QEVCommentLabel::setText(const QString& marked)
{
    m_label->setMarkedText(marked);
    m_rowHeight = rowHeightForText(m_label->optimumSize().height());
    resize(width(), int(std::ceil(m_rowHeight)));
}

void QEVCommentLabel::setTextColor(const QColor& color)
{
    m_label->setTextColor(color);
}

void QEVCommentLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_label->setTextAlignment(alignment);
}

void QEVCommentLabel::setLineSpacing(qreal spacing)
{
    m_label->setLineSpacing(spacing);
}

void QEVCommentLabel::resizeEvent(QResizeEvent*)
{
    m_bgView->setGeometry(rect());
    m_label->setGeometry(rect());
}

void QEVCommentLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bgView->setHighlighted(true);
}

void QEVCommentLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        touchEnded(QEVTapRule::isTap(this, event));
}

bool QEVCommentLabel::eventFilter(QObject* watched, QEvent* event)
{
    // A press on a link stays with the inner label, and so does its release; the row lights
    // while it is down. A tap the link takes is the link's alone: the row reports it only when
    // the finger left the link.
    if (watched == m_label) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_bgView->setHighlighted(true);
        else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            touchEnded(QEVTapRule::isTap(m_label, mouse)
                       && m_label->linkSelectedBy(mouse).isEmpty());
    }
    return QWidget::eventFilter(watched, event);
}

void QEVCommentLabel::touchEnded(bool tapped)
{
    // A drag (the list scrolled from here) or a press that went elsewhere is no tap: the row only
    // drops its grey.
    if (!tapped) {
        if (!m_tapTimer->isActive())
            m_bgView->setHighlighted(false);
        return;
    }
    m_tapTimer->stop();
    m_tapTimer->start(kTapDelayMsec);
}
