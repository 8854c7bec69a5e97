#pragma once

#include <QObject>

#include <memory>

class QTimer;
class QEVManualTimeline;

//! A timer on the main thread that tests can drive by hand: while a QEVManualTimeline exists,
//! timers started then fire only when the timeline is advanced, never by the wall clock.
class QEVTimer : public QObject {
    Q_OBJECT
public:
    explicit QEVTimer(QObject* parent = nullptr);
    ~QEVTimer() override;

    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return m_singleShot; }
    //! (Re)starts the timer: the first timeout comes `msec` from now.
    void start(int msec);
    void stop();
    bool isActive() const;
    int interval() const { return m_interval; }

Q_SIGNALS:
    void timeout();

private:
    friend class QEVManualTimeline;
    std::unique_ptr<QTimer> m_timer;
    QEVManualTimeline* m_timeline = nullptr;
    int m_interval = 0;
    bool m_singleShot = false;
    // Used while driven by a timeline.
    bool m_manualActive = false;
    qint64 m_due = 0;
    quint64 m_order = 0;
};
