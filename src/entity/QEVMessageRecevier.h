#pragma once

#include <QtGlobal>

//! One receiver's copy of a message the user sent (the class name is spelled so).
struct QEVMessageRecevier {
    qint64 msgId = 0;
    //! The server's terminate id of this copy; 0 until the send acknowledgement.
    qint64 sessionID = 0;
    //! User id of the receiver (a group id in a several-groups conversation).
    qint64 receiverId = 0;
    //! MessageState.
    qint64 msgState = 0;
};
