#pragma once

#include "entity/QEVTopic.h"

//! One send to several groups (TopicReceiverType 300); only ever read back from the store.
class QEVTopicMultiGroup : public QEVTopic {
public:
    QEVTopicMultiGroup(qint64 receiverId, QList<qint64> receivers);
    //! Group ids of the receivers.
    QList<qint64> receivers;
    QList<qint64> getContactIds() const override { return receivers; }
    QList<qint64>* receiverList() override { return &receivers; }
};
