// The multimedia library's entry points, which QEVMultimediaModule looks up by name when it
// loads the library.
#include "foundation/platform/QEVCamera.h"
#include "sound/QEVPulseAlertPlayer.h"
#include "sound/QEVPulseSinkOutput.h"
#include "sound/QEVPulseSourceCapture.h"
#include "ui/platform/QEVMultimediaCamera.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT QEVSystemSounds* falenMultimediaCreateAlertPlayer()
{
    return new QEVPulseAlertPlayer();
}

extern "C" Q_DECL_EXPORT FLAudioCapture* falenMultimediaCreateCapture()
{
    return new QEVPulseSourceCapture();
}

extern "C" Q_DECL_EXPORT FLAudioOutput* falenMultimediaCreateOutput()
{
    return new QEVPulseSinkOutput();
}

extern "C" Q_DECL_EXPORT void falenMultimediaCreateClientCamera(std::shared_ptr<QEVCamera>* out)
{
    *out = QEVMultimediaCamera::createClientCamera();
}
