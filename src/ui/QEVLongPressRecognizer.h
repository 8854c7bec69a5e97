#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <memory>

class QEVTimer;
class QWidget;

//! A press held on a view (or anything inside it) for half a second without moving more than
//! 10 points. It begins while the finger is still down; the release that ends a recognised
//! press is kept from the views below, so it is no tap. The wait runs on QEVTimer, so tests
//! drive it with the manual timeline.
class QEVLongPressRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Ended, Cancelled };
    static constexpr int kMinimumPressDurationMsec = 500;
    static constexpr qreal kAllowableMovement = 10;

    //! Watches `view`; the recogniser lives as long as the view.
    explicit QEVLongPressRecognizer(QWidget* view);
    ~QEVLongPressRecognizer() override;

    State state() const { return m_state; }
    QWidget* view() const { return m_view; }

Q_SIGNALS:
    //! Began when the press has lasted long enough, then Ended at its release.
    void stateChanged(QEVLongPressRecognizer::State state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void began();
    void setState(State state);

    QPointer<QWidget> m_view;
    std::unique_ptr<QEVTimer> m_timer;
    State m_state = State::Possible;
    bool m_pressed = false;
    QPointF m_pressPos;
};
