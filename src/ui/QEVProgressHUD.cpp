/*
 * Shows a dark rounded box over a host widget, holding a spinner, a pie or an icon above a text.
 * The static show functions build the overlay as a child of the host, show it and raise it.
 * layoutBox works out m_box, which painting, the label's place and the partial repaints share.
 * hide starts the way out: it marks the overlay as leaving, fades it, then deletes it, so callers
 * never delete it themselves.
 */
#include "ui/QEVProgressHUD.h"

#include "ui/QEVActivityIndicator.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVImages.h"
#include "ui/QEVLayoutMath.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtMath>

#include <algorithm>

QEVProgressHUD::QEVProgressHUD(QWidget* host, Mode mode, const QString& text, bool windowRule)
    : QWidget(host)
    , m_mode(mode)
    , m_label(new QLabel(text, this))
{
    // Only the wait holds the screen; a note only tells, and a tap meant for the screen below
    // (a cover, a row) lands there while it shows.
    setAttribute(Qt::WA_TransparentForMouseEvents, mode != Mode::Wait);
    // The window rule counts only when the host really is a window; for a child widget the flag
    // has no effect.
    setGeometry(hudFrame(QRectF(host->rect()), windowRule && host->isWindow()).toRect());
    // It covers its host at every size, its box in the middle.
    QEVAutoresizing::setMask(this, QEVAutoresizing::FlexibleWidth | QEVAutoresizing::FlexibleHeight);
    m_label->setFont(QEVAppStyle::boldSystemFont(14));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    // Only a wait gets a timer. In the other modes m_spinTimer stays null, which is why hide tests
    // it.
    if (mode == Mode::Wait) {
        m_spinTimer = new QTimer(this);
        m_spinTimer->setInterval(80);
        connect(m_spinTimer, &QTimer::timeout, this, [this]() {
            // Twelve steps of 80 ms make one turn in 960 ms; step 11 goes back to 0.
            m_spinStep = (m_spinStep + 1) % 12;
            update(m_box);
        });
        m_spinTimer->start();
    }
    layoutBox();
}

QEVProgressHUD* QEVProgressHUD::showWait(QWidget* host, const QString& text, bool windowRule)
{
    if (!host)
        return nullptr;
    auto* hud = new QEVProgressHUD(host, Mode::Wait, text, windowRule);
    hud->show();
    hud->raise();
    return hud;
}

QEVProgressHUD* QEVProgressHUD::showPie(QWidget* host, const QString& text)
{
    if (!host)
        return nullptr;
    auto* hud = new QEVProgressHUD(host, Mode::Pie, text, false);
    hud->show();
    hud->raise();
    return hud;
}

void QEVProgressHUD::setProgress(qreal progress)
{
    // Out-of-range shares are pulled in, so 1.2 becomes 1 and -0.5 becomes 0. An unchanged share
    // returns early and costs no repaint.
    const qreal clamped = std::clamp<qreal>(progress, 0, 1);
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    update(m_box);
}

QEVProgressHUD* QEVProgressHUD::showNote(QWidget* host, const QString& iconName,
    const QString& text, bool windowRule)
{
    if (!host)
        return nullptr;
    auto* hud = new QEVProgressHUD(host, Mode::Note, text, windowRule);
    hud->m_iconName = iconName;
    hud->m_icon = QEVImages::named(iconName);
    hud->layoutBox();
    hud->show();
    hud->raise();
    // The note may be hidden or destroyed with its host before the second is up. The weak pointer
    // covers a deleted note, and m_removing makes a second hide do nothing.
    QPointer<QEVProgressHUD> weak = hud;
    QEVAnimator::after(hud, kNoteMinShowMsec, [weak]() {
        if (weak)
            weak->hide(true);
    });
    return hud;
}

QEVProgressHUD* QEVProgressHUD::lastIn(QWidget* host)
{
    if (!host)
        return nullptr;
    const QObjectList& children = host->children();
    // Children are kept in stacking order and raise() moves one to the end, so walking backwards
    // meets the topmost overlay first.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* hud = qobject_cast<QEVProgressHUD*>(*it);
        if (hud && !hud->m_removing)
            return hud;
    }
    return nullptr;
}

QString QEVProgressHUD::text() const
{
    return m_label->text();
}

void QEVProgressHUD::hide(bool animated)
{
    if (m_removing)
        return;
    // Set before the fade starts, so lastIn already passes over this overlay while it is still
    // visible.
    m_removing = true;
    if (m_spinTimer)
        m_spinTimer->stop();
    QPointer<QEVProgressHUD> self = this;
    QEVAnimator::animate(this, animated ? 200 : 0,
        [self](qreal t) {
            if (self) {
                // t runs from 0 to 1, so a quarter of the way through the opacity is 0.75.
                self->m_opacity = 1 - t;
                self->update();
            }
        },
        [self]() {
            if (self) {
                // The class's own hide(bool) shadows the base method, so the base has to be named.
                // Deletion is deferred because this runs inside the overlay's own animation
                // callback.
                self->QWidget::hide();
                self->deleteLater();
            }
        });
}

void QEVProgressHUD::layoutBox()
{
    // The box hugs the text, wrapping it at 220 points.
    const int maxTextWidth = std::max(40, std::min(width() - 80, 220));
    // A host 320 wide gives the full 220 for text, one 100 wide gives the minimum of 40. The
    // height of 10000 only leaves room for any number of lines.
    const QRect text = QFontMetrics(m_label->font())
                           .boundingRect(QRect(0, 0, maxTextWidth, 10000),
                               Qt::TextWordWrap | Qt::AlignCenter, m_label->text());
    const int iconSize = 37;
    const int boxWidth = std::max(120, text.width() + 40);
    // Margin, icon, gap, text, margin: a text 17 high gives 20 + 37 + 10 + 17 + 20 = 104.
    // paintEvent repeats the 20 and the 37, so change them together.
    const int boxHeight = 20 + iconSize + 10 + text.height() + 20;
    m_box = QRect((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
    m_label->setGeometry(m_box.left() + 20, m_box.top() + 20 + iconSize + 10, boxWidth - 40,
        text.height());
}

void QEVProgressHUD::resizeEvent(QResizeEvent*)
{
    layoutBox();
}

void QEVProgressHUD::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.drawRoundedRect(m_box, 10, 10);
    const QRect iconRect(m_box.center().x() - 18, m_box.top() + 20, 37, 37);
    if (m_mode == Mode::Note) {
        if (!m_icon.isNull())
            painter.drawPixmap(iconRect, m_icon);
        return;
    }
    if (m_mode == Mode::Pie) {
        // Pulled in by 1 so the outer half of the 2-wide pen stays inside iconRect.
        const QRectF circle = QRectF(iconRect).adjusted(1, 1, -1, -1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(circle);
        painter.setPen(Qt::NoPen);
        // Angles are in sixteenths of a degree and a negative span runs clockwise: a progress of
        // 0.25 spans -1440, a quarter turn.
        painter.setBrush(Qt::white);
        // From twelve o'clock, clockwise.
        painter.drawPie(circle.adjusted(3, 3, -3, -3), 90 * 16, -int(std::lround(m_progress * 360 * 16)));
        return;
    }
    paintSpinner(painter, QRectF(iconRect).center(), m_spinStep, Qt::white,
        QRectF(-1.5, -17, 3, 9));
}
