#pragma once

#include "entity/SessionInfo.h"

#include <memory>

namespace falen::test {

//! A cloud session of one receiver (a person, a class or a group), its conversation not known yet.
inline SessionInfoPtr cloudSession(qint8 type, qint64 index, qint64 receiver)
{
    auto s = std::make_shared<SessionInfo>();
    s->sessionType = type;
    s->sessionIndex = index;
    s->topicId = -1;
    s->receiverIds = QList<qint64>{receiver};
    return s;
}

} // namespace falen::test
