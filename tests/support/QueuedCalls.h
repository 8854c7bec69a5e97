#pragma once

#include <QObject>
#include <QTest>

#include <memory>

namespace falen::test {

//! True once every call queued so far to the thread of `receiver` has run (calls posted from
//! other threads before this one count too): a notice still on its way has come by then. A test
//! waits for this, not for a time, to see that nothing else happens.
inline bool queuedCallsRan(QObject* receiver, int timeoutMs = 5000)
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(receiver, [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *ran; }, timeoutMs);
}

} // namespace falen::test
