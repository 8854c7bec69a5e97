#pragma once

#include <QtGlobal>

// Enumerations shared by the chat model, the store and the connection. The values are stored in
// the database and travel on the wire; do not renumber.

//! Receiver type of a conversation (`QEVTopic::mReceiverType`, `topic_table.topic_receiver_type`).
namespace TopicReceiverType {
enum : qint16 {
    ClassGroup = 0,
    CustomGroup = 1,
    Contact = 100,
    MultiContact = 200,
    MultiGroup = 300,
};
}

//! Kind of a chat message (`QEVMessage::mType`).
namespace MessageContentType {
enum : quint64 {
    Text = 1,
    Picture = 2,
    Voice = 4,
    Flower = 8,
    News = 32,
    LocalNote = 200,
};
}

//! Delivery state of one receiver of a sent message. There is no state 5.
namespace MessageState {
enum : qint64 {
    Sending = 0,
    Accepted = 1,
    Offline = 2,
    Forwarded = 3,
    Received = 4,
    TimedOut = 6,
};
}

//! Session of a message: 0-2 are chat, the others belong to the notice screens.
namespace SessionType {
enum : qint8 {
    Person = 0,
    Class = 1,
    Group = 2,
    ClassNotice = 20,
    Performance = 30,
    RedFlower = 31,
    GreenLeaf = 32,
    Homework = 40,
};
//! Every value from 30 to 39 counts as performance.
inline bool isPerformance(int type) {
    return type >= 30 && type <= 39;
}
inline bool isChat(int type) {
    return type == Person || type == Class || type == Group;
}
} // namespace SessionType

//! Receiver type of a send request: class-group conversations send 1, custom groups 2, others 0.
namespace SendReceiverType {
enum : qint8 {
    Person = 0,
    Class = 1,
    Group = 2,
};
}

//! Quick-reply state of a message (`QEVMessage::reply`).
namespace MessageReplyState {
enum : qint64 {
    None = 0,
    Replied = 1,
    Requested = 2,
};
//! The wire byte: negative → none, 0 → requested, positive → replied.
inline qint64 fromWireByte(qint8 byte) {
    return byte < 0 ? None : (byte == 0 ? Requested : Replied);
}
} // namespace MessageReplyState
