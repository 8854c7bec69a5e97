/*
 * Shows one shared popup menu by building a fresh overlay over the whole window, with a bar and
 * its buttons inside, and dropping it when dismissed. The setters just store items and target;
 * showing or updating reads them, maps the target into window coordinates and places the bar with
 * barFrame(). Overlay presses, watched view events and chosen items all end in hide(), which
 * clears m_overlay, the one record of whether a menu is visible. Set items and target before
 * making the menu visible: without either it hides instead.
 */
#include "ui/QEVMenuController.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVViewController.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

constexpr qreal kItemPadding = 12;
constexpr qreal kFontSize = 14;
constexpr qreal kMargin = 4;
// The status bar stays free.
constexpr qreal kTopLimit = 20;
const QColor kBarColor(30, 30, 30, 235);

// The menu stays on the screen of the view it points at, off the bars above and below it: the
// nearest screen holding the view, in window coordinates; the window without one.
QRectF menuArea(QWidget* view, QWidget* window)
{
    for (QWidget* widget = view; widget && widget != window; widget = widget->parentWidget()) {
        if (qobject_cast<QEVViewController*>(widget))
            return QRectF(widget->mapTo(window, QPoint(0, 0)), QSizeF(widget->size()))
                .intersected(QRectF(window->rect()));
    }
    return QRectF(window->rect());
}

QPointer<QEVMenuController>& instance()
{
    // The QPointer turns null when the controller is destroyed, so the next sharedMenuController()
    // makes a new one.
    static QPointer<QEVMenuController> controller;
    return controller;
}

// Takes any press outside the bar: it hides the menu. So does the view the menu points at when
// it moves or hides (its list scrolled, its row went): a menu never points at another row.
class MenuOverlay : public QWidget {
public:
    MenuOverlay(QWidget* window, std::function<void()> dismiss)
        : QWidget(window)
        , m_dismiss(std::move(dismiss))
    {
        setGeometry(window->rect());
    }
    //! Watches `view` and every parent below the window.
    void follow(QWidget* view)
    {
        // The window itself is left out: the overlay is its child and moves along with it, so the
        // menu keeps pointing at the right place.
        for (QWidget* widget = view; widget && !widget->isWindow();
             widget = widget->parentWidget())
            widget->installEventFilter(this);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_dismiss(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A replaced overlay stays installed as a filter until its deferred deletion; without the
        // visibility check, a late move would make it close the new menu. The event itself still
        // goes on to the view.
        if (isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Hide))
            m_dismiss();
        return QWidget::eventFilter(watched, event);
    }

private:
    std::function<void()> m_dismiss;
};

// The dark bar with its arrow; the item buttons are its children.
class MenuBar : public QWidget {
public:
    MenuBar(QWidget* parent, bool arrowUp, qreal arrowX)
        : QWidget(parent)
        , m_arrowUp(arrowUp)
        , m_arrowX(arrowX)
    {
    }
    QRectF barRect() const
    {
        return QRectF(0, m_arrowUp ? QEVMenuController::kArrowHeight : 0, width(),
                      QEVMenuController::kBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar = barRect();
        QPainterPath path;
        path.addRoundedRect(bar, 6, 6);
        QPolygonF arrow;
        const qreal h = QEVMenuController::kArrowHeight;
        if (m_arrowUp)
            arrow << QPointF(m_arrowX - h, bar.top()) << QPointF(m_arrowX, 0)
                  << QPointF(m_arrowX + h, bar.top());
        else
            arrow << QPointF(m_arrowX - h, bar.bottom()) << QPointF(m_arrowX, bar.bottom() + h)
                  << QPointF(m_arrowX + h, bar.bottom());
        path.addPolygon(arrow);
        painter.fillPath(path.simplified(), kBarColor);
        painter.setPen(QColor(255, 255, 255, 70));
        const auto buttons = findChildren<QEVButton*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype i = 1; i < buttons.size(); ++i) {
            const qreal x = buttons.at(i)->x() - 0.5;
            painter.drawLine(QPointF(x, bar.top() + 8), QPointF(x, bar.bottom() - 8));
        }
    }

private:
    bool m_arrowUp;
    qreal m_arrowX;
};

} // namespace

QEVMenuController::QEVMenuController(QObject* parent)
    : QObject(parent)
{
}

QEVMenuController::~QEVMenuController()
{
    // The overlay belongs to the window, not to this object, and its callbacks capture this, so it
    // has to go here. The pointer is already null if the window took it along.
    delete m_overlay.data();
}

QEVMenuController* QEVMenuController::sharedMenuController()
{
    QPointer<QEVMenuController>& controller = instance();
    if (!controller)
        controller = new QEVMenuController(QCoreApplication::instance());
    return controller;
}

void QEVMenuController::resetForTesting()
{
    const std::unique_ptr<QEVMenuController> dropped(instance().data());
}

void QEVMenuController::setMenuItems(const QList<QEVMenuItem>& items)
{
    m_items = items;
}

void QEVMenuController::setTargetRect(const QRectF& rect, QWidget* view)
{
    m_targetRect = rect;
    m_targetView = view;
}

void QEVMenuController::update()
{
    if (isMenuVisible())
        show();
}

void QEVMenuController::setMenuVisible(bool visible, bool)
{
    if (visible)
        show();
    else
        hide();
}

QWidget* QEVMenuController::menuView() const
{
    return m_overlay ? m_overlay->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                     : nullptr;
}

QList<QEVButton*> QEVMenuController::itemButtons() const
{
    QWidget* bar = menuView();
    return bar ? bar->findChildren<QEVButton*>(QString(), Qt::FindDirectChildrenOnly)
               : QList<QEVButton*>();
}

QRectF QEVMenuController::barFrame(const QRectF& target, qreal barWidth, const QRectF& area,
                                   bool* arrowUp)
{
    // Centred on the target but kept inside the margins. A bar wider than the area would put the
    // upper bound below the lower one; qMax makes them equal, so such a bar starts at the left
    // margin.
    const qreal x = qBound(area.left() + kMargin, target.center().x() - barWidth / 2,
                           qMax(area.left() + kMargin, area.right() - kMargin - barWidth));
    const qreal top = qMax(area.top(), kTopLimit);
    const qreal bottom = area.bottom() - kMargin;
    const QRectF shown = target.intersected(area).isEmpty() ? target : target.intersected(area);
    // With an area of 320 by 480, a target from y 200 to 240 gives 156, above it. One from 50 to
    // 90 gives 6, less than 20, so the bar goes below, at 98. One filling the area gives 488
    // below, past the bottom limit of 476, and ends at 28.
    qreal y = shown.top() - kArrowHeight - kBarHeight;
    const bool below = y < top;
    if (below) {
        y = shown.bottom() + kArrowHeight;
        // A target that fills the area: the bar goes inside it, at the area's top.
        if (y + kBarHeight > bottom)
            y = top + kArrowHeight;
    }
    if (arrowUp)
        *arrowUp = below;
    return QRectF(x, y, barWidth, kBarHeight);
}

void QEVMenuController::show()
{
    QWidget* view = m_targetView;
    if (!view || m_items.isEmpty()) {
        hide();
        return;
    }
    const bool wasVisible = isMenuVisible();
    if (!wasVisible)
        Q_EMIT willShowMenu();
    // A rebuild swaps the overlay here rather than through hide(), so no hide signals are sent and
    // rows keep their highlight while the menu stays up.
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    QWidget* window = view->window();
    auto* overlay = new MenuOverlay(window, [this] { hide(); });
    m_overlay = overlay;
    // The menu goes with the view it points at.
    connect(view, &QObject::destroyed, overlay, [this] { hide(); });
    overlay->follow(view);

    const QFont font = QEVAppStyle::systemFont(kFontSize);
    const QFontMetricsF metrics(font);
    QList<qreal> widths;
    qreal barWidth = 0;
    for (const QEVMenuItem& item : m_items) {
        widths << std::ceil(metrics.horizontalAdvance(item.title) + 2 * kItemPadding);
        barWidth += widths.last();
    }
    const QRectF target(view->mapTo(window, m_targetRect.topLeft()), m_targetRect.size());
    bool arrowUp = false;
    const QRectF bar = barFrame(target, barWidth, menuArea(view, window), &arrowUp);
    // The arrow follows the target's centre even when the bar was pushed sideways, but stays 12
    // points from either end. Padding makes each item at least 24 wide, so the two bounds cannot
    // cross.
    const qreal arrowX = qBound(bar.left() + 12, target.center().x(), bar.right() - 12) - bar.left();
    auto* barView = new MenuBar(overlay, arrowUp, arrowX);
    // The widget is taller than the bar by the arrow: with the arrow up and the bar at 98 it
    // starts at 90, and barRect() begins 8 down, which puts the bar back at 98.
    barView->setGeometry(QRectF(bar.left(), arrowUp ? bar.top() - kArrowHeight : bar.top(),
                                bar.width(), kBarHeight + kArrowHeight)
                             .toRect());
    qreal x = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* button = new QEVButton(barView);
        button->setText(m_items.at(i).title);
        button->setFont(font);
        button->setTitleColor(Qt::white);
        button->setTitleColor(QColor(180, 180, 180), QEVButton::State::Highlighted);
        button->setGeometry(QRectF(x, barView->barRect().top(), widths.at(i), kBarHeight).toRect());
        connect(button, &QEVButton::clicked, this, [this, i] { choose(i); });
        x += widths.at(i);
    }
    overlay->show();
    overlay->raise();
    if (!wasVisible)
        Q_EMIT didShowMenu();
}

void QEVMenuController::hide()
{
    if (!m_overlay)
        return;
    Q_EMIT willHideMenu();
    QWidget* overlay = m_overlay;
    // Cleared before hiding, so a nested hide() returns at once and didHideMenu listeners already
    // see no menu. Deletion is deferred because the call can come from the overlay's own press
    // handler or a button's click.
    m_overlay = nullptr;
    overlay->hide();
    overlay->deleteLater();
    Q_EMIT didHideMenu();
}

void QEVMenuController::choose(int index)
{
    // Copied first, as a didHideMenu listener may replace the items. The action runs last, so it
    // can open another menu without this one's hiding closing it.
    const std::function<void()> action = m_items.value(index).action;
    hide();
    if (action)
        action();
}
