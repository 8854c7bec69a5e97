/*
 * Installs a factory whose outputs play nothing but record each play() in a Playback, which the
 * test reads and drives. The output and the device's list share that record: the test's calls to
 * its functions change the state the output reports and notify the player.
 */
#include "voice/FLRecordingAudioOutput.h"

#include "voice/FLAudioDevices.h"
#include "voice/FLAudioOutput.h"

namespace {

class RecordedOutput final : public FLAudioOutput {
public:
    RecordedOutput(FLRecordingAudioOutput* device) : m_device(device) { }
    ~RecordedOutput() override
    {
        // The record may live on in the device's list, but its functions use this output, so they
        // go with it.
        if (m_playback) {
            m_playback->finish = nullptr;
            m_playback->answer = nullptr;
        }
    }

    bool play(const QByteArray& wav) override
    {
        if (!m_device->available)
            return false;
        m_playback = std::make_shared<FLRecordingAudioOutput::Playback>();
        m_playback->wav = wav;
        m_playback->playing = !m_device->answersLater;
        m_playback->finish = [this] {
            // Cleared before the notice goes out, so isPlaying() is already false for whoever
            // receives it.
            m_playback->playing = false;
            notifyFinished();
        };
        if (m_device->answersLater) {
            m_playback->answer = [this](bool sounding) {
                m_playback->playing = sounding;
                notifyStarted(sounding);
            };
        }
        m_device->playbacks.push_back(m_playback);
        return true;
    }
    void stop() override
    {
        if (!m_playback)
            return;
        // Only marks the record; unlike `finish`, it sends no notice.
        m_playback->playing = false;
        m_playback->stopped = true;
    }
    bool isPlaying() const override { return m_playback && m_playback->playing; }
    double currentTime() const override { return m_playback ? m_playback->currentTime : 0; }

private:
    FLRecordingAudioOutput* m_device;
    std::shared_ptr<FLRecordingAudioOutput::Playback> m_playback;
};

} // namespace

FLRecordingAudioOutput::FLRecordingAudioOutput()
{
    FLAudioDevices::setOutputFactory([this] { return std::make_unique<RecordedOutput>(this); });
}

FLRecordingAudioOutput::~FLRecordingAudioOutput()
{
    // The factory holds a pointer to this object and must not outlive it.
    FLAudioDevices::setOutputFactory({});
}
