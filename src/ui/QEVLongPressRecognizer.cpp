#include "ui/QEVLongPressRecognizer.h"

#include "foundation/QEVTimer.h"

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

QEVLongPressRecognizer::QEVLongPressRecognizer(QWidget* view)
    : QObject(view)
    , m_view(view)
    , m_timer(std::make_unique<QEVTimer>())
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &QEVTimer::timeout, this, &QEVLongPressRecognizer::began);
    // Presses land on the innermost widget under the finger; watching the application sees
    // them whichever child of the view that is.
    qApp->installEventFilter(this);
}

QEVLongPressRecognizer::~QEVLongPressRecognizer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void QEVLongPressRecognizer::setState(State state)
{
    m_state = state;
    Q_EMIT stateChanged(state);
}

void QEVLongPressRecognizer::began()
{
    if (!m_pressed || !m_view || !m_view->isVisible())
        return;
    setState(State::Began);
}

bool QEVLongPressRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_view || !widget || (widget != m_view && !m_view->isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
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
            && QLineF(m_pressPos, mouse->globalPosition()).length() > kAllowableMovement) {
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
