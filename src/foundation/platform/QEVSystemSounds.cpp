/*
 * Hands out a stateless player that writes the requested index to the log, without checking its
 * range.
 */
#include "foundation/platform/QEVSystemSounds.h"

#include "foundation/QEVLog.h"

namespace {

class SilentSounds final : public QEVSystemSounds {
public:
    void playAlertSound(int index) override
    {
        qCInfo(lcFalen) << "sounds: alert sound" << index << "(no audio output)";
    }
};

} // namespace

std::shared_ptr<QEVSystemSounds> QEVSystemSounds::createDefault()
{
    return std::make_shared<SilentSounds>();
}
