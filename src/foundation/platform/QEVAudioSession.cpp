/*
 * Stands for an audio session without touching any device: it remembers the chosen category, logs
 * route changes, and derives every answer about recording from one callback passed in at creation.
 */
#include "foundation/platform/QEVAudioSession.h"

#include "foundation/QEVLog.h"

namespace {

const char* routeName(QEVAudioSession::Category category)
{
    switch (category) {
    case QEVAudioSession::Category::Playback:
        return "loudspeaker";
    case QEVAudioSession::Category::PlayAndRecord:
        return "earpiece";
    case QEVAudioSession::Category::Record:
        return "microphone";
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when a new category is not handled.
    return "";
}

class LoggedAudioSession final : public QEVAudioSession {
public:
    explicit LoggedAudioSession(std::function<bool()> hasRecordInput)
        : m_hasRecordInput(std::move(hasRecordInput))
    {
    }
    void setCategory(Category category) override
    {
        if (category == m_category)
            return;
        m_category = category;
        qCDebug(lcFalen) << "audio: route" << routeName(category);
    }
    Category category() const override { return m_category; }
    void setActive(bool) override { }
    std::optional<RecordPermission> recordPermission() const override
    {
        return hasRecordInput() ? RecordPermission::Granted : RecordPermission::Denied;
    }
    bool canRequestRecordPermission() const override { return false; }
    // The answer arrives before this call returns, so callers must be ready for it at once; an
    // empty callback is ignored.
    void requestRecordPermission(std::function<void(bool)> answer) override
    {
        if (answer)
            answer(hasRecordInput());
    }
    // Without a callback, input counts as present; testing it first matters because calling an
    // empty std::function throws.
    bool hasRecordInput() const override { return !m_hasRecordInput || m_hasRecordInput(); }

private:
    std::function<bool()> m_hasRecordInput;
    Category m_category = Category::Playback;
};

} // namespace

std::shared_ptr<QEVAudioSession> QEVAudioSession::createDefault(std::function<bool()> hasRecordInput)
{
    return std::make_shared<LoggedAudioSession>(std::move(hasRecordInput));
}
