#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace falen::devserver {

//! Faults the local service injects on request, for reliability tests.
struct DevFaults {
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
    //! Every reply and push waits this long.
    int delayMs = 0;
    //! Requests answered with a failure instead of being handled.
    QHash<qint16, Refusal> refusals;

    //! "N" or "N:0xCMD" for --drop-after-frames.
    bool parseDrop(const QString& text);
    //! "0xREQ:0xREPLY:RESULT:TEXT" for --refuse.
    bool parseRefusal(const QString& text);
};

} // namespace falen::devserver
