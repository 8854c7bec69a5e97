#pragma once

#include "model/models/QEVConversationSections.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QEVWorkerThread;
class QTimer;

//! Runs the conversation list's builds one at a time on its own thread ("message.list.queue")
//! and hands each result back on the main thread. A request while a build runs waits; requests
//! that pile up meanwhile become one, built from the snapshot taken when it starts, so the last
//! list always reflects the newest data. Builds start at most every kMinIntervalMsec: a burst
//! of changes costs the main thread a few snapshots and installs, not one per change.
class QEVConversationListBuilder : public QObject {
    Q_OBJECT
public:
    //! A snapshot of the data (plain values for the building thread) and, in the same order,
    //! the conversations it describes (kept on the main thread).
    struct Input {
        QEVConversationSnapshot snapshot;
        QList<QEVTopicPtr> topics;
    };
    using InputSource = std::function<Input()>;
    static constexpr int kMinIntervalMsec = 100;

    explicit QEVConversationListBuilder(InputSource source, QObject* parent = nullptr);
    //! Waits for a running build; its result is dropped.
    ~QEVConversationListBuilder() override;

    //! Starts a build now when none runs and the last one started long enough ago; otherwise
    //! one more build follows as soon as it may.
    void requestBuild();
    bool isBuilding() const { return m_building; }
    //! A build runs or one is due.
    bool hasWork() const { return m_building || m_pending; }
    //! Builds started so far.
    quint64 buildCount() const { return m_buildCount; }

    //! The conversation model, address book and settings record as they are now, with the given
    //! notice and title measure; the time is QEVClock's, the zone the system's. Main thread.
    static Input inputFromModel(const std::optional<QEVMasterMessage>& notice,
                                QEVConversationSnapshot::TitleWidth titleWidth);

    //! Takes the main-thread side of a snapshot: the built rows get their conversations, and
    //! public-account receivers their flag.
    static void attachTopics(QEVConversationSections& built, const QList<QEVTopicPtr>& topics);

Q_SIGNALS:
    //! A finished build, on the main thread, rows carrying their conversations.
    void sectionsReady(const QList<QEVConversationSection>& sections);

private:
    void startWhenDue();
    void start();
    void finished(QEVConversationSections built);

    InputSource m_source;
    std::unique_ptr<QEVWorkerThread> m_worker;
    std::unique_ptr<QTimer> m_due;
    QElapsedTimer m_sinceStart;
    //! The conversations of the running build, never handed to the building thread.
    QList<QEVTopicPtr> m_runningTopics;
    bool m_building = false;
    bool m_pending = false;
    quint64 m_buildCount = 0;
};
