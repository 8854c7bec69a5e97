#pragma once

class QString;

//! The bound on each step of the synchronisation after a sign-in (the address book, the cloud
//! conversations, the class boards): a step the service refuses, or does not answer within
//! "server/syncStepTimeoutMs", ends the progress screen with the reason and the offer to try
//! again, instead of leaving the user at a percentage for good.
class QEVSyncStepWatch {
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    //! A step was asked for: it has the whole bound to be answered.
    static void arm();
    //! Nothing waits any more (the main shell is shown, the session closed).
    static void stop();
    //! The chain stopped: the progress screen shows why and offers to try again.
    static void fail(const QString& reason);
    //! Signs in again on a new connection, whose login runs the chain again from the start; a
    //! sign-in that does not come within the bound is reported like an unanswered step.
    static void retry();
};
