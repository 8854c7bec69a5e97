#pragma once

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QEVTimer;

//! One countdown: its length, the seconds left and the one block that shows them.
struct QEVCountdownTask {
    quint64 ID = 0;
    qint64 maxSeconds = 0;
    //! 0 for a countdown never started.
    qint64 remainSeconds = 0;
    std::unique_ptr<QEVTimer> timer;
    std::function<void(qint64 remainSeconds)> refreshBlock;
};

//! The process-wide registry of one-second countdowns by id (the SMS code button's kind). A
//! countdown outlives the screens that show it; a screen created anew re-attaches its block.
class QEVCountdownManager : public QObject {
    Q_OBJECT
public:
    using RefreshBlock = std::function<void(qint64 remainSeconds)>;
    static constexpr int kTickIntervalMs = 1000;

    static QEVCountdownManager* manager();
    //! Test-only: a fresh manager without countdowns.
    static void resetForTesting();
    ~QEVCountdownManager() override;

    //! Registers a countdown, or gives an existing one a new block (told the seconds left at
    //! once). A new countdown's block is told 0. Without a block nothing happens.
    void registerTaskWithID(quint64 id, qint64 maxSeconds, RefreshBlock refreshBlock);
    //! Starts from maxSeconds unless it runs already.
    void startTaskWithID(quint64 id);
    //! Stops and rewinds to maxSeconds, telling the block maxSeconds.
    void stopTaskWithID(quint64 id);

    bool hasTask(quint64 id) const;
    bool isRunning(quint64 id) const;
    //! Seconds left; 0 for an unknown id.
    qint64 remainSeconds(quint64 id) const;

private:
    QEVCountdownManager();
    void onTimeFire(quint64 id);
    static void dropTimer(QEVCountdownTask& task);
    static void report(const QEVCountdownTask& task, qint64 seconds);
    QHash<quint64, std::shared_ptr<QEVCountdownTask>> m_registerTaskInfo;
};
