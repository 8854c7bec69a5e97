/*
 * Keeps one capture factory and one output factory for the whole process behind a shared mutex,
 * and makes a new device from them on each request. With no factory installed the caller gets
 * null.
 */
#include "voice/FLAudioDevices.h"

#include "voice/FLAudioCapture.h"
#include "voice/FLAudioOutput.h"

#include <QMutex>

namespace {

// The recorder's thread asks for captures while the main thread may install factories.
QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

FLAudioDevices::CaptureFactory& captureFactory()
{
    static FLAudioDevices::CaptureFactory factory;
    return factory;
}

FLAudioDevices::OutputFactory& outputFactory()
{
    static FLAudioDevices::OutputFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<FLAudioCapture> FLAudioDevices::createCapture()
{
    CaptureFactory factory;
    {
        // Only the copy is made under the lock. The mutex is not recursive, so a factory that
        // installed another one while it was held would deadlock; a slow factory also holds up
        // nobody else.
        QMutexLocker locker(&lock());
        factory = captureFactory();
    }
    return factory ? factory() : nullptr;
}

std::unique_ptr<FLAudioOutput> FLAudioDevices::createOutput()
{
    OutputFactory factory;
    {
        QMutexLocker locker(&lock());
        factory = outputFactory();
    }
    return factory ? factory() : nullptr;
}

void FLAudioDevices::setCaptureFactory(CaptureFactory factory)
{
    QMutexLocker locker(&lock());
    captureFactory() = std::move(factory);
}

void FLAudioDevices::setOutputFactory(OutputFactory factory)
{
    QMutexLocker locker(&lock());
    outputFactory() = std::move(factory);
}
