#pragma once

#include "model/entity/QEVTopic.h"

//! A conversation with a class group or a custom group (TopicReceiverType 0 or 1); the receiver
//! id is the group id.
class QEVTopicGroup : public QEVTopic {
public:
    using QEVTopic::QEVTopic;
    //! The members' user ids of the group the address book holds, in member order.
    QList<qint64> getContactIds() const override;
};
