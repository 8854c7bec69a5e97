#pragma once

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace falen::devserver {

//! Faults the local service injects on request, for reliability tests.
struct DevFaults {
    //! Where a cut falls, relative to the request that sets it off.
    enum class Cut {
        //! The request is lost with the link; what the service sent before may still arrive.
        BeforeRequest,
        //! The request is handled, and the link breaks before its reply leaves: everything the
        //! handler wrote to this connection is lost, the receivers' pushes still go out.
        AfterHandler,
        //! The link breaks while the request's frame arrives: it is never handled, and nothing
        //! the service had not sent yet goes out.
        InsideRequest,
        //! The request is handled and the link breaks inside the first frame it wrote back: the
        //! client gets part of that frame, then the close.
        InsideReply,
    };

    struct Refusal {
        qint16 replyCommand = 0;
        qint16 result = 1;
        QString text;
    };

    //! Connections cut after they sent this many requests (0: never); counts only requests of
    //! `dropCommand` when that is set.
    int dropAfterFrames = 0;
    qint16 dropCommand = 0;
    //! How many connections are cut, one after another (the reconnection is left alone after).
    int dropTimes = 1;
    //! Chance that a request of a signed-in connection cuts it (0: never). The request and all
    //! after it are lost; what the service sent before still arrives.
    double dropChance = 0;
    QRandomGenerator dropRandom;
    //! Connections cut so far by either drop fault.
    int dropped = 0;
    //! Where the cuts fall, taken in turn, one per cut.
    QList<Cut> cuts{Cut::BeforeRequest};
    //! A pull hands out again what this connection was given and did not acknowledge, as a
    //! service that tracks acknowledgements only.
    bool pullRepeatsUnacknowledged = false;
    //! Every reply and push waits this long.
    int delayMs = 0;
    //! Every tip sent carries the time of the first one, as from a service that fans a notice
    //! out faster than its clock ticks.
    bool tipsOfOneMillisecond = false;
    qint64 tipTimeMs = 0;
    //! Every cloud-history page (0x2113) carries session index 0, as from a service that leaves
    //! the field unused in its replies.
    bool historyIndexZero = false;
    //! The cloud-history pages asked for in what the service reads at once are answered in the
    //! reverse order, as from a service that answers requests side by side.
    bool historyReversed = false;
    //! One cloud-history page (0x2112) the service mishandles: the `nth` page asked (of the
    //! session type `sessionType` when set; every connection counts), left unanswered, refused,
    //! answered twice, or answered by the page of another session.
    struct HistoryFault {
        enum class Kind { Unanswered, Refused, Twice, OtherSession };
        Kind kind = Kind::Unanswered;
        int nth = 1;
        std::optional<qint8> sessionType;
    };
    QList<HistoryFault> historyFaults;
    //! History pages asked so far: all of them, and by session type.
    int historyPagesSoFar = 0;
    QHash<qint8, int> historyPagesOfType;
    //! How the history page of `sessionType` asked now is mishandled, counted; none when it is
    //! answered as it should be.
    std::optional<HistoryFault::Kind> takeHistoryFault(qint8 sessionType);
    //! "KIND:N" or "KIND:N:TYPE" for --history-fault; KIND is unanswered, refused, twice or
    //! other.
    bool parseHistoryFault(const QString& text);
    //! Requests answered with a failure instead of being handled.
    QHash<qint16, Refusal> refusals;
    //! Requests read and left unanswered, as by a service that lost them.
    QSet<qint16> unanswered;
    //! How many requests of each command are refused, or left unanswered, before the service
    //! handles that command again (0: every one).
    int refuseTimes = 0;
    int unansweredTimes = 0;
    //! Requests of each command refused or left unanswered so far.
    QHash<qint16, int> refusedSoFar;
    QHash<qint16, int> unansweredSoFar;

    //! The refusal a request of `command` gets now, counted; none when it is to be handled.
    std::optional<Refusal> takeRefusal(qint16 command);
    //! Whether a request of `command` is left unanswered now, counted.
    bool takeUnanswered(qint16 command);

    //! "N" or "N:0xCMD" for --drop-after-frames.
    bool parseDrop(const QString& text);
    //! "P:SEED" for --drop-random: a chance from 0 to 1 and the seed of the draws.
    bool parseRandomDrop(const QString& text);
    //! "0xREQ:0xREPLY:RESULT:TEXT" for --refuse.
    bool parseRefusal(const QString& text);
    //! "0xREQ" for --unanswered.
    bool parseUnanswered(const QString& text);
    //! A comma-separated list of "request", "reply", "request-frame" and "reply-frame" (the
    //! points of Cut, in that order) for --drop-points.
    bool parseCuts(const QString& text);
    //! Where the next cut falls.
    Cut nextCut() const { return cuts.at(dropped % cuts.size()); }
};

} // namespace falen::devserver
