#include "ui/platform/QEVSoundEffectSounds.h"

#include "foundation/QEVLog.h"

#include <QSoundEffect>
#include <QUrl>

// The sounds are compiled into a static library, whose resources must be registered by hand.
static void registerBundledSounds()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(sounds);
        return true;
    }();
    Q_UNUSED(registered);
}

QEVSoundEffectSounds::QEVSoundEffectSounds()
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
    std::unique_ptr<QSoundEffect>& effect = m_effects[size_t(index)];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(soundSource(index)));
    }
    if (effect->status() == QSoundEffect::Error) {
        qCInfo(lcFalen) << "sounds: alert sound" << index << "cannot play here";
        return;
    }
    // A sound still loading starts once it is ready.
    effect->play();
}
