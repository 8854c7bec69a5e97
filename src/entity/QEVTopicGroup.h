#pragma once

#include "entity/QEVTopic.h"

#include <functional>

//! A conversation with a class group or a custom group (TopicReceiverType 0 or 1); the receiver
//! id is the group id.
class QEVTopicGroup : public QEVTopic {
public:
    using QEVTopic::QEVTopic;
    //! The members' user ids of a group and its kind, in member order.
    using MemberLookup = std::function<QList<qint64>(qint64 groupId, qint16 groupType)>;
    //! How many those are, which may be known without reading the members.
    using MemberCount = std::function<qsizetype(qint64 groupId, qint16 groupType)>;

    //! The members' user ids of the group the address book holds, in member order; none before
    //! the address book has started.
    QList<qint64> getContactIds() const override;
    qsizetype memberCount() const override;
    //! The address book lives above the records and installs where groups find their members
    //! and their count.
    static void setMemberLookup(MemberLookup lookup, MemberCount count);
};
