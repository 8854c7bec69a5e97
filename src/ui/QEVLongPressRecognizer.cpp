#include "ui/QEVLongPressRecognizer.h"

#include "foundation/QEVTimer.h"
#include "ui/QEVTapRule.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QWidget>

// Presses land on the innermost widget under the finger; watching the application sees them
// whichever child of a view that is. One filter serves every recogniser.
class QEVLongPressDispatcher final : public QObject {
public:
    static QEVLongPressDispatcher* shared()
    {
        static QPointer<QEVLongPressDispatcher> dispatcher;
        if (!dispatcher && qApp) {
            dispatcher = new QEVLongPressDispatcher(qApp);
            qApp->installEventFilter(dispatcher);
        }
        return dispatcher;
    }
    void add(QWidget* view, QEVLongPressRecognizer* recognizer)
    {
        m_byView[view].append(recognizer);
    }
    void remove(QWidget* view, QEVLongPressRecognizer* recognizer)
    {
        const auto it = m_byView.find(view);
        if (it == m_byView.end())
            return;
        it->removeAll(recognizer);
        if (it->isEmpty())
            m_byView.erase(it);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease)
            return false;
        if (!watched->isWidgetType() || m_byView.isEmpty())
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // A recogniser's news may drop recognisers: work on copies, each checked alive.
        QList<QPointer<QEVLongPressRecognizer>> offered;
        for (QWidget* widget = static_cast<QWidget*>(watched); widget;
             widget = widget->parentWidget()) {
            const auto it = m_byView.constFind(widget);
            if (it == m_byView.cend())
                continue;
            QList<QPointer<QEVLongPressRecognizer>> recognizers;
            for (QEVLongPressRecognizer* recognizer : *it)
                recognizers << recognizer;
            for (const auto& recognizer : recognizers) {
                if (!recognizer)
                    continue;
                offered << recognizer;
                if (recognizer->handleMouse(type, mouse))
                    return keep(watched, type);
                if (recognizer && recognizer->m_pressed && !m_pressed.contains(recognizer))
                    m_pressed << recognizer;
            }
        }
        // Once a press is under way its moves and release go where Qt sends them: to the widget
        // that took the press (a table), or, when a list starts scrolling, as the release that
        // cancels the press to the widget pressed. Pressed recognisers hear of them wherever
        // they land, so a drag or a scroll is never mistaken for a long press.
        if (type == QEvent::MouseButtonPress)
            return false;
        const QList<QPointer<QEVLongPressRecognizer>> pressed = m_pressed;
        for (const auto& recognizer : pressed) {
            if (recognizer && !offered.contains(recognizer)
                && recognizer->handleMouse(type, mouse)) {
                prunePressed();
                return keep(watched, type);
            }
        }
        prunePressed();
        return false;
    }

private:
    using QObject::QObject;
    //! Keeps the event from the widget. A view that took the mouse while the finger was down (a
    //! list reloading under it) gives it back when it hears the release: kept from it, the
    //! release would leave it the mouse, and the next tap, wherever it lands, would go to it.
    static bool keep(QObject* watched, QEvent::Type type)
    {
        if (type == QEvent::MouseButtonRelease && watched == QWidget::mouseGrabber())
            static_cast<QWidget*>(watched)->releaseMouse();
        return true;
    }
    void prunePressed()
    {
        m_pressed.removeIf([](const QPointer<QEVLongPressRecognizer>& recognizer) {
            return !recognizer || !recognizer->m_pressed;
        });
    }
    QHash<QWidget*, QList<QEVLongPressRecognizer*>> m_byView;
    //! Recognisers between their press and its release or cancellation.
    QList<QPointer<QEVLongPressRecognizer>> m_pressed;
};

QEVLongPressRecognizer::QEVLongPressRecognizer(QWidget* view)
    : QObject(view)
    , m_view(view)
    , m_registeredView(view)
    , m_timer(std::make_unique<QEVTimer>())
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &QEVTimer::timeout, this, &QEVLongPressRecognizer::began);
    QEVTapRule::install();
    if (QEVLongPressDispatcher* dispatcher = QEVLongPressDispatcher::shared())
        dispatcher->add(view, this);
}

QEVLongPressRecognizer::~QEVLongPressRecognizer()
{
    if (QEVLongPressDispatcher* dispatcher = QEVLongPressDispatcher::shared())
        dispatcher->remove(m_registeredView, this);
}

void QEVLongPressRecognizer::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged(state);
}

void QEVLongPressRecognizer::began()
{
    // A press whose view moved under it (its list scrolled) is no long press.
    if (!m_pressed || !m_view || !m_view->isVisible() || !QEVTapRule::mayBeginLongPress())
        return;
    QEVTapRule::longPressBegan();
    setState(State::Began);
    Q_EMIT pressBegan();
}

bool QEVLongPressRecognizer::handleMouse(QEvent::Type type, const QMouseEvent* mouse)
{
    if (!m_view)
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_pressPos = mouse->globalPosition();
        m_state = State::Possible;
        m_timer->start(kMinimumPressDurationMsec);
        return false;
    case QEvent::MouseMove:
        if (m_pressed && m_state == State::Possible
            && QEVTapRule::isPastDragDistance(mouse->globalPosition() - m_pressPos)) {
            m_pressed = false;
            m_timer->stop();
            m_state = State::Cancelled;
        }
        return m_state == State::Began;
    default: // release
        if (!m_pressed || mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        m_timer->stop();
        if (m_state != State::Began)
            return false;
        setState(State::Ended);
        return true;
    }
}
