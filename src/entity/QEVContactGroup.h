#pragma once

#include "entity/QEVContactUser.h"

#include <QList>

//! A group of contacts; groupType 0 is a class group, 1 a custom group (as TopicReceiverType).
class QEVContactGroup : public QEVContactBase {
public:
    qint64 groupId = 0;
    QString groupName;
    qint32 groupType = 0;
    //! The members.
    QList<QEVContactUserPtr> users;

    QString displayName() const override { return groupName; }
};

using QEVContactGroupPtr = std::shared_ptr<QEVContactGroup>;
Q_DECLARE_METATYPE(QEVContactGroupPtr)
