/*
 * Reads fault settings from text and decides, request by request, which fault strikes now. The
 * parse methods check their text before storing anything, so a false return leaves the settings as
 * they were. The take methods count as they answer, so each should be asked once per request: a
 * second call would use up another turn.
 */
#include "devserver/DevFaults.h"

namespace falen::devserver {

namespace {

// Base 0 lets the prefix choose the base, so 0x2101 and 8449 give the same code. Codes above
// 0x7FFF wrap to negative, as 0x8001 becomes -32767, to fit the signed keys.
std::optional<qint16> command(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 0);
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return qint16(value);
}

// Counts one more fault of the request unless it already had `times` of them (0: no bound).
bool takeTurn(QHash<qint16, int>& soFar, int times, qint16 request)
{
    // With `times` 2 the first two requests pass and the third stops here, uncounted.
    if (times > 0 && soFar.value(request) >= times)
        return false;
    ++soFar[request];
    return true;
}

} // namespace

std::optional<DevFaults::HistoryFault::Kind> DevFaults::takeHistoryFault(qint8 sessionType)
{
    // Both counts advance even when no fault matches, since `nth` refers to pages asked, not to
    // faults. For pages of types 0, 1, 0, "refused:2" strikes the second and "refused:2:0" the
    // third.
    const int nth = ++historyPagesSoFar;
    const int nthOfType = ++historyPagesOfType[sessionType];
    // The first match in the order the faults were added wins.
    for (const HistoryFault& fault : std::as_const(historyFaults)) {
        const bool ofType = fault.sessionType.has_value();
        if ((ofType && *fault.sessionType == sessionType && fault.nth == nthOfType)
            || (!ofType && fault.nth == nth))
            return fault.kind;
    }
    return std::nullopt;
}

bool DevFaults::parseHistoryFault(const QString& text)
{
    static const QHash<QString, HistoryFault::Kind> kKinds{
        {QStringLiteral("unanswered"), HistoryFault::Kind::Unanswered},
        {QStringLiteral("refused"), HistoryFault::Kind::Refused},
        {QStringLiteral("twice"), HistoryFault::Kind::Twice},
        {QStringLiteral("other"), HistoryFault::Kind::OtherSession}};
    const QStringList parts = text.split(QLatin1Char(':'));
    const auto kind = kKinds.constFind(parts.value(0).trimmed());
    bool nthOk = false;
    bool typeOk = true;
    HistoryFault fault;
    // A missing part reads as an empty string, which fails the conversion, so "twice" alone is
    // rejected below.
    fault.nth = parts.value(1).toInt(&nthOk);
    if (parts.size() == 3)
        fault.sessionType = qint8(parts.at(2).toInt(&typeOk));
    if (kind == kKinds.cend() || !nthOk || !typeOk || fault.nth < 1 || parts.size() < 2
        || parts.size() > 3)
        return false;
    fault.kind = *kind;
    historyFaults << fault;
    return true;
}

bool DevFaults::parseCuts(const QString& text)
{
    static const QHash<QString, Cut> kNames{{QStringLiteral("request"), Cut::BeforeRequest},
                                            {QStringLiteral("reply"), Cut::AfterHandler},
                                            {QStringLiteral("request-frame"), Cut::InsideRequest},
                                            {QStringLiteral("reply-frame"), Cut::InsideReply}};
    // Collected aside so that an unknown name leaves `cuts` untouched. Empty text yields one empty
    // name and fails, which keeps the list non-empty for the modulo in nextCut.
    QList<Cut> parsed;
    for (const QString& name : text.split(QLatin1Char(','))) {
        const auto found = kNames.constFind(name.trimmed());
        if (found == kNames.cend())
            return false;
        parsed << *found;
    }
    cuts = parsed;
    return true;
}

bool DevFaults::parseDrop(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    const int frames = parts.value(0).toInt(&ok);
    if (!ok || frames < 1 || parts.size() > 2)
        return false;
    if (parts.size() == 2) {
        const std::optional<qint16> cmd = command(parts.at(1));
        if (!cmd)
            return false;
        dropCommand = *cmd;
    }
    dropAfterFrames = frames;
    return true;
}

bool DevFaults::parseRandomDrop(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool chanceOk = false;
    bool seedOk = false;
    const double chance = parts.value(0).toDouble(&chanceOk);
    const quint32 seed = parts.value(1).toUInt(&seedOk);
    if (parts.size() != 2 || !chanceOk || !seedOk || chance <= 0 || chance > 1)
        return false;
    // The same seed repeats the same sequence of draws.
    dropChance = chance;
    dropRandom.seed(seed);
    return true;
}

bool DevFaults::parseRefusal(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 4)
        return false;
    const std::optional<qint16> request = command(parts.at(0));
    const std::optional<qint16> reply = command(parts.at(1));
    bool ok = false;
    const int result = parts.at(2).toInt(&ok);
    // Zero is rejected as a result, and the range check keeps the cast to qint16 from changing the
    // value.
    if (!request || !reply || !ok || result == 0 || result < -32768 || result > 32767)
        return false;
    // The text may itself hold colons.
    refusals.insert(*request, {*reply, qint16(result), parts.mid(3).join(QLatin1Char(':'))});
    return true;
}

std::optional<DevFaults::Refusal> DevFaults::takeRefusal(qint16 command)
{
    const auto refusal = refusals.constFind(command);
    // The lookup comes first, so commands without a refusal are never counted.
    if (refusal == refusals.cend() || !takeTurn(refusedSoFar, refuseTimes, command))
        return std::nullopt;
    return *refusal;
}

bool DevFaults::takeUnanswered(qint16 command)
{
    // Counted apart from refusals, with its own limit.
    return unanswered.contains(command) && takeTurn(unansweredSoFar, unansweredTimes, command);
}

bool DevFaults::parseUnanswered(const QString& text)
{
    const std::optional<qint16> request = command(text);
    if (!request)
        return false;
    unanswered.insert(*request);
    return true;
}

} // namespace falen::devserver
