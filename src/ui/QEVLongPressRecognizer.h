#pragma once

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <memory>

class QEVTimer;
class QMouseEvent;
class QWidget;

//! A press held on a view (or anything inside it) for half a second without going past the drag
//! distance or its view moving under it (QEVTapRule). It begins while the finger is still down;
//! the release that ends a recognised press is kept from the views below, so it is no tap, and
//! until then nothing under the finger scrolls. The wait runs on QEVTimer, so tests
//! drive it with the manual timeline. All recognisers share one application event filter, which
//! offers a mouse event only to those of the widget it lands on and of its ancestors: a list of
//! hundreds of rows with recognisers costs each event no more than one.
class QEVLongPressRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Ended, Cancelled };
    static constexpr int kMinimumPressDurationMsec = 500;

    //! Watches `view`; the recogniser lives as long as the view.
    explicit QEVLongPressRecognizer(QWidget* view);
    ~QEVLongPressRecognizer() override;

    State state() const { return m_state; }
    QWidget* view() const { return m_view; }

Q_SIGNALS:
    //! Began when the press has lasted long enough, then Ended at its release.
    void stateChanged(QEVLongPressRecognizer::State state);
    //! The press has lasted long enough (with stateChanged(Began)): what a long press does.
    void pressBegan();

private:
    friend class QEVLongPressDispatcher;
    //! A mouse event on the view or inside it; true keeps it from the widget.
    bool handleMouse(QEvent::Type type, const QMouseEvent* mouse);
    void began();
    void setState(State state);

    QPointer<QWidget> m_view;
    //! The view as the shared filter knows it (also while the view is being destroyed).
    QWidget* m_registeredView;
    std::unique_ptr<QEVTimer> m_timer;
    State m_state = State::Possible;
    bool m_pressed = false;
    QPointF m_pressPos;
};
