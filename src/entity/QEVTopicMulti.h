#pragma once

#include "entity/QEVTopic.h"

//! One send to several contacts (TopicReceiverType 200).
class QEVTopicMulti : public QEVTopic {
public:
    QEVTopicMulti(qint64 receiverId, QList<qint64> receivers);
    //! User ids of the receivers.
    QList<qint64> receivers;
    QList<qint64> getContactIds() const override { return receivers; }
    QList<qint64>* receiverList() override { return &receivers; }
};
