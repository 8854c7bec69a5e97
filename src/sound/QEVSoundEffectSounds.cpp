#include "sound/QEVSoundEffectSounds.h"

#include "foundation/QEVLog.h"

#include <utility>

// The sounds are compiled into a static library, whose resources must be registered by hand.
static void registerBundledSounds()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    Q_UNUSED(registered);
}

QEVSoundEffectSounds::QEVSoundEffectSounds(PlayerFactory createPlayer)
    : m_createPlayer(std::move(createPlayer))
{
    registerBundledSounds();
}

QEVSoundEffectSounds::~QEVSoundEffectSounds() = default;

QString QEVSoundEffectSounds::soundSource(int index)
{
    registerBundledSounds();
    return QStringLiteral("qrc:/sounds/alert%1.wav").arg(index);
}

void QEVSoundEffectSounds::playAlertSound(int index)
{
    if (index < 0 || index >= kAlertSoundCount) {
        qCInfo(lcFalen) << "sounds: no alert sound" << index;
        return;
    }
    // Asking again where the library is missing costs nothing: its loading is tried once.
    if (!m_player && m_createPlayer)
        m_player = m_createPlayer();
    if (!m_player) {
        qCInfo(lcFalen) << "sounds: alert sound" << index << "cannot play here";
        return;
    }
    m_player->playAlertSound(index);
}
