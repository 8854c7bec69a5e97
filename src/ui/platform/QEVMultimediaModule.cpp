/*
 * Hands out the client's sound, microphone and camera objects from a library loaded at run time.
 * The first call to any of the functions loads it through entries(), which keeps four function
 * pointers for the rest of the process; the create functions then call through them. A failed load
 * is remembered too and not tried again.
 */
#include "ui/platform/QEVMultimediaModule.h"

#include "foundation/QEVLog.h"
#include "foundation/platform/QEVCamera.h"
#include "foundation/platform/QEVSystemSounds.h"
#include "ui/QEVLibraryModule.h"
#include "voice/FLAudioCapture.h"
#include "voice/FLAudioOutput.h"

namespace {

// What the library offers (defined in QEVMultimediaEntries.cpp).
struct Entries {
    // Lookup goes by name alone, so each pointer's signature must be kept in step with its extern
    // "C" function by hand; the compiler cannot catch a mismatch.
    QEVSystemSounds* (*createAlertPlayer)() = nullptr;
    FLAudioCapture* (*createCapture)() = nullptr;
    FLAudioOutput* (*createOutput)() = nullptr;
    void (*createClientCamera)(std::shared_ptr<QEVCamera>*) = nullptr;
};

// Loaded once, by whichever thread asks first; empty when the library cannot be loaded.
const Entries& entries()
{
    static const Entries loaded = [] {
        using QEVLibraryModule::slot;
        Entries e;
        QString error;
        if (QEVLibraryModule::load(
                QStringLiteral("libfalen_multimedia.so"), QStringLiteral(FALEN_MULTIMEDIA_LIBRARY),
                {{"falenMultimediaCreateAlertPlayer", slot(e.createAlertPlayer)},
                 {"falenMultimediaCreateCapture", slot(e.createCapture)},
                 {"falenMultimediaCreateOutput", slot(e.createOutput)},
                 {"falenMultimediaCreateClientCamera", slot(e.createClientCamera)}},
                &error)) {
            qCInfo(lcFalen) << "multimedia library loaded";
        } else {
            qCWarning(lcFalen) << "no sound, microphone or camera: the multimedia library cannot"
                                  " be loaded:"
                               << error;
        }
        return e;
    }();
    return loaded;
}

} // namespace

bool QEVMultimediaModule::isLoaded()
{
    // One pointer stands for all four, so the others are called on its word.
    return entries().createAlertPlayer != nullptr;
}

std::unique_ptr<QEVSystemSounds> QEVMultimediaModule::createAlertPlayer()
{
    return std::unique_ptr<QEVSystemSounds>(
        isLoaded() ? entries().createAlertPlayer() : nullptr);
}

std::unique_ptr<FLAudioCapture> QEVMultimediaModule::createCapture()
{
    return std::unique_ptr<FLAudioCapture>(isLoaded() ? entries().createCapture() : nullptr);
}

std::unique_ptr<FLAudioOutput> QEVMultimediaModule::createOutput()
{
    return std::unique_ptr<FLAudioOutput>(isLoaded() ? entries().createOutput() : nullptr);
}

std::shared_ptr<QEVCamera> QEVMultimediaModule::createClientCamera()
{
    // Stays empty without the library, or when the library leaves it so; both cases fall back to
    // createDefault().
    std::shared_ptr<QEVCamera> camera;
    if (isLoaded())
        entries().createClientCamera(&camera);
    return camera ? camera : QEVCamera::createDefault();
}
