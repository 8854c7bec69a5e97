#include "foundation/platform/QEVAudioSession.h"

#include "foundation/QEVLog.h"

namespace {

class LoggedAudioSession final : public QEVAudioSession {
public:
    void setCategory(Category category) override
    {
        if (category == m_category)
            return;
        m_category = category;
        qCDebug(lcFalen) << "audio: route"
                         << (category == Category::Playback ? "loudspeaker" : "earpiece");
    }
    Category category() const override { return m_category; }

private:
    Category m_category = Category::Playback;
};

} // namespace

std::shared_ptr<QEVAudioSession> QEVAudioSession::createDefault()
{
    return std::make_shared<LoggedAudioSession>();
}
