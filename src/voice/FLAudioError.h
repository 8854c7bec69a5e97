#pragma once

#include <QString>

//! Why a voice file could not be fetched.
struct FLAudioError {
    enum class Domain {
        Http, //!< the server answered with a status of 400 or more; `code` is the status
        Transport, //!< the transfer failed (no network, the time-out); `code` is Qt's error
        Refused, //!< not an http(s) address, or a body over the limit
    };
    Domain domain = Domain::Transport;
    int code = 0;
    QString text;
};
