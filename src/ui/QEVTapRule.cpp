#include "ui/QEVTapRule.h"

#include "ui/QEVScrollView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRectF>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <utility>

#include <cmath>

namespace {

// Follows the presses of the application. A mouse event reaches the window first, where no view
// filters it yet, and is then delivered to a widget (again to its parents when ignored); events
// sent straight to a widget (a view cancelling the press of a child) are followed as well.
class PressTracker final : public QObject {
public:
    static PressTracker* shared() {
        static QPointer<PressTracker> tracker;
        if (!tracker && qApp) {
            tracker = new PressTracker(qApp);
            qApp->installEventFilter(tracker);
        }
        return tracker;
    }

    bool seen = false;
    bool down = false;
    bool moved = false;
    bool taken = false;
    bool longPressed = false;
    //! A list under the finger scrolled since the press: what it pressed moved away.
    bool scrolled = false;
    //! Whether the press went down inside `view`: on it or on what it holds, not on a view that
    //! covers it (a screen shown over a list).
    bool isUnder(const QWidget* view) const {
        if (!down)
            return false;
        if (m_pressed)
            return view == m_pressed || view->isAncestorOf(m_pressed);
        return QRectF(view->mapToGlobal(QPointF(0, 0)), QSizeF(view->size())).contains(m_pressPos);
    }

    //! A screen changed: while a release is being handled, its tap did it.
    void screenChanged() {
        if (m_releasing)
            m_doubleTapGuard = DoubleTapGuard{m_pressPos, m_pressTimestamp};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // The window hears of a press before any widget: what it keeps reaches no widget.
        if (watched->isWindowType() && keptFromWindow(mouse))
            return true;
        if (type == QEvent::MouseButtonDblClick)
            return false;
        switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                pressed(mouse);
                // The first widget to get the press is the one under the finger.
                if (!m_pressed && watched->isWidgetType())
                    m_pressed = static_cast<QWidget*>(watched);
            }
            return false;
        case QEvent::MouseMove:
            if (!down || !(mouse->buttons() & Qt::LeftButton))
                return false;
            if (QEVTapRule::isPastDragDistance(mouse->globalPosition() - m_pressPos))
                moved = true;
            // The long press holds what lies under the finger still.
            return longPressed;
        default:
            if (mouse->button() != Qt::LeftButton)
                return false;
            if (QEVTapRule::isPastDragDistance(mouse->globalPosition() - m_pressPos))
                moved = true;
            down = false;
            releaseButtonInList(watched);
            return false;
        }
    }

private:
    using QObject::QObject;

    //! Where and when (by the events' own clock) the tap that changed the screen went down.
    struct DoubleTapGuard {
        QPointF pos;
        quint64 pressedAt = 0;
    };

    // The second press of a double tap whose first tap changed the screen is kept from the
    // window, with its moves and its release; every other press ends the guard. Both presses
    // are timed as the platform stamps them, as it tells a double click.
    bool keptFromWindow(const QMouseEvent* mouse) {
        if (m_keeping) {
            if (mouse->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
                m_keeping = false;
            return true;
        }
        if (mouse->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            m_releasing = true;
            // Handled once the release has been delivered, with whatever its tap did.
            QMetaObject::invokeMethod(this, [this] { m_releasing = false; }, Qt::QueuedConnection);
            return false;
        }
        if (mouse->type() != QEvent::MouseButtonPress || mouse->button() != Qt::LeftButton)
            return false;
        const std::optional<DoubleTapGuard> guard = std::exchange(m_doubleTapGuard, std::nullopt);
        const quint64 at = mouse->timestamp();
        m_keeping = guard && at >= guard->pressedAt
            && at - guard->pressedAt
                   < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())
            && !QEVTapRule::isPastDragDistance(mouse->globalPosition() - guard->pos);
        return m_keeping;
    }

    // A button in a list is let go, not clicked, when the press is no tap any more: the button
    // gives up its press before it hears the release.
    static void releaseButtonInList(QObject* receiver) {
        auto* button = qobject_cast<QAbstractButton*>(receiver);
        if (!button || !button->isDown() || QEVTapRule::pressIsTap())
            return;
        for (QWidget* parent = button->parentWidget(); parent; parent = parent->parentWidget()) {
            if (qobject_cast<QEVScrollView*>(parent)) {
                button->setDown(false);
                return;
            }
        }
    }

    void pressed(const QMouseEvent* mouse) {
        // A press that went unheeded comes again, as the same event, for each parent.
        if (seen && mouse->timestamp() == m_pressTimestamp && mouse->globalPosition() == m_pressPos)
            return;
        seen = true;
        down = true;
        moved = false;
        taken = false;
        longPressed = false;
        scrolled = false;
        m_pressed = nullptr;
        m_pressPos = mouse->globalPosition();
        m_pressTimestamp = mouse->timestamp();
    }

    QPointF m_pressPos;
    QPointer<QWidget> m_pressed;
    quint64 m_pressTimestamp = 0;
    bool m_releasing = false;
    std::optional<DoubleTapGuard> m_doubleTapGuard;
    //! The press under way is kept from the window.
    bool m_keeping = false;
};

} // namespace

void QEVTapRule::install() {
    PressTracker::shared();
}

bool QEVTapRule::isPastDragDistance(const QPointF& delta) {
    return std::abs(delta.x()) >= kDragDistance || std::abs(delta.y()) >= kDragDistance;
}

bool QEVTapRule::isTap(const QWidget* widget, const QMouseEvent* release) {
    return release->button() == Qt::LeftButton && widget &&
           widget->rect().contains(release->position().toPoint()) && pressIsTap();
}

bool QEVTapRule::pressIsTap() {
    const PressTracker* press = PressTracker::shared();
    if (!press || !press->seen)
        return true;
    return !press->moved && !press->taken && !press->longPressed && !press->scrolled;
}

bool QEVTapRule::mayBeginLongPress() {
    const PressTracker* press = PressTracker::shared();
    return press && press->down && pressIsTap();
}

void QEVTapRule::longPressBegan() {
    if (PressTracker* press = PressTracker::shared(); press && press->down)
        press->longPressed = true;
}

bool QEVTapRule::isPressedIn(const QWidget* view) {
    const PressTracker* press = PressTracker::shared();
    return press && view && press->isUnder(view);
}

bool QEVTapRule::isHeldByLongPress() {
    const PressTracker* press = PressTracker::shared();
    return press && press->down && press->longPressed;
}

void QEVTapRule::scrolled(const QWidget* scrollView) {
    if (PressTracker* press = PressTracker::shared(); press && press->isUnder(scrollView))
        press->scrolled = true;
}

void QEVTapRule::screenChanged() {
    if (PressTracker* press = PressTracker::shared())
        press->screenChanged();
}

void QEVTapRule::pressTaken() {
    if (PressTracker* press = PressTracker::shared(); press && press->down)
        press->taken = true;
}
