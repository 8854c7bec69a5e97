/*
 * Checks typed texts, cuts text at character boundaries, and turns plain texts into link markup
 * and link references back into targets. The ICU patterns are compiled once, on first use. Marking
 * a text runs in a fixed order: angle brackets become placeholders, matches are collected in text
 * order, and stringFromText weaves them in. linkTargetFromText reads the URL, TEL and USER
 * references which that markup carries.
 */
#include "foundation/Utils.h"

#include <QTextBoundaryFinder>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

// Patterns in ICU syntax. A web link is the whole address: a host name (labels may hold
// hyphens), an IPv4 address or a bracketed IPv6 address, then an optional port, then the path,
// query and fragment. Characters outside ASCII (Chinese punctuation after a link) end it.
constexpr char16_t kPhonePattern[] = u"^[1][3-8]+\\d{9}";
constexpr char16_t kHttpPattern[] =
    u"http(s)?://(\\[[0-9a-fA-F:.]+\\]|([a-zA-Z|\\d\\-]+\\.)+[a-zA-Z|\\d\\-]+)(:\\d{1,5})?"
    u"([/?#][a-zA-Z|\\d|\\-|\\+|_./?%&=#~:@]*)?";
constexpr char16_t kNumberPattern[] = u"\\d{1,11}";
constexpr char16_t kNamePattern[] = u"[\\w\\u4e00-\\u9fa5]+$";

// Stand-ins for "<" and ">" inside message texts: Unicode noncharacters, which no text carries.
constexpr QChar kLessThanPlaceholder(0xFDD0);
constexpr QChar kGreaterThanPlaceholder(0xFDD1);

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Holds no search state: each call makes its own matcher, so one const object can serve repeated
// calls.
class Pattern {
public:
    explicit Pattern(const char16_t* source)
    {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        m_pattern.reset(icu::RegexPattern::compile(icu::UnicodeString(source), 0, parseError, status));
        // After a failed compile the pointer stays null; where Q_ASSERT is compiled out,
        // matchesWhole then answers false and findAll returns an empty list.
        if (U_FAILURE(status))
            m_pattern.reset();
        Q_ASSERT(m_pattern);
    }

    bool matchesWhole(const QString& text) const
    {
        const icu::UnicodeString input = toIcu(text);
        UErrorCode status = U_ZERO_ERROR;
        const auto matcher = matcherFor(input, status);
        if (!matcher)
            return false;
        const bool result = matcher->matches(status);
        return U_SUCCESS(status) && result;
    }

    QStringList findAll(const QString& text) const
    {
        QStringList out;
        const icu::UnicodeString input = toIcu(text);
        UErrorCode status = U_ZERO_ERROR;
        const auto matcher = matcherFor(input, status);
        // Each find continues after the previous match, so results come in text order and keep
        // duplicates, as stringFromText needs.
        while (matcher && matcher->find(status) && U_SUCCESS(status))
            out << fromIcu(matcher->group(status));
        return out;
    }

private:
    // The input must outlive the matcher.
    std::unique_ptr<icu::RegexMatcher> matcherFor(const icu::UnicodeString& input,
                                                  UErrorCode& status) const
    {
        if (!m_pattern)
            return nullptr;
        std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
        return U_SUCCESS(status) ? std::move(matcher) : nullptr;
    }

    std::unique_ptr<icu::RegexPattern> m_pattern;
};

const Pattern& phonePattern()
{
    static const Pattern pattern(kPhonePattern);
    return pattern;
}

const Pattern& httpPattern()
{
    static const Pattern pattern(kHttpPattern);
    return pattern;
}

} // namespace

QString Utils::trim(const QString& text)
{
    return text.trimmed();
}

// Moves a cut back to the start of the character it would split, looking at a small window instead
// of the whole text. For position 100 the window covers units 84 to 115 and the cut sits at 16
// inside it. In "a" followed by an emoji of two units, position 2 falls between the surrogates and
// gives 1.
qsizetype Utils::characterBoundaryAtOrBefore(const QString& text, qsizetype position)
{
    constexpr qsizetype kAround = 16; // longer than any character the cut may meet
    if (position <= 0 || position >= text.size())
        return std::clamp<qsizetype>(position, 0, text.size());
    const qsizetype from = std::max<qsizetype>(0, position - kAround);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme,
                                   text.mid(from, position - from + kAround));
    characters.setPosition(position - from);
    if (characters.isAtBoundary())
        return position;
    // The window's own start counts as a boundary only where the text starts; a character
    // longer than the window is cut where asked.
    const qsizetype before = characters.toPreviousBoundary();
    if (before > 0)
        return from + before;
    return from == 0 ? 0 : position;
}

// The ellipsis comes on top of the cut, so the result can hold length + 1 units: "hello world" cut
// to 5 gives "hello" plus the ellipsis.
QString Utils::textCutToLength(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    return text.left(characterBoundaryAtOrBefore(text, length)) + QChar(0x2026);
}

bool Utils::validatePhone(const QString& text)
{
    return phonePattern().matchesWhole(text);
}

bool Utils::validateNumber(const QString& text)
{
    static const Pattern pattern(kNumberPattern);
    return pattern.matchesWhole(text);
}

bool Utils::validateName(const QString& text)
{
    static const Pattern pattern(kNamePattern);
    return pattern.matchesWhole(text);
}

// Refuses 0xD800 to 0xFEFF, so both halves of a surrogate pair fail, and with them any emoji above
// 0xFFFF.
bool Utils::isSupportUChar(char16_t unit)
{
    return unit == 0x0000 || unit == 0x0009 || unit == 0x000A || unit == 0x000D
        || (unit >= 0x0020 && unit <= 0xD7FF) || (unit >= 0xFF00 && unit <= 0xFFFD);
}

QStringList Utils::regexHttpFromText(const QString& text)
{
    return httpPattern().findAll(text);
}

QStringList Utils::regexPhoneNumberFromText(const QString& text)
{
    return phonePattern().findAll(text);
}

// Walks the text once, with p as the end of the part already copied. For "a b a", format "[%@]"
// and strings "a", "a", the first match at 0 moves p to 1 and the second is found at 4, giving
// "[a] b [a]". Strings must come in text order: one that lies only before p is skipped.
QString Utils::stringFromText(const QString& text, const QString& replaceFormat,
                              const QStringList& strings)
{
    QString result;
    qsizetype p = 0;
    for (const QString& found : strings) {
        // An empty string would match at p without consuming anything and insert a stray
        // replacement.
        const qsizetype at = found.isEmpty() ? -1 : text.indexOf(found, p);
        if (at < 0)
            continue;
        QString replacement = replaceFormat;
        // One call fills all the places without rescanning, so a found address that itself
        // contains %@ stays intact.
        replacement.replace(QLatin1String("%@"), found);
        result += QStringView(text).mid(p, at - p);
        result += replacement;
        p = at + found.size();
    }
    if (p < text.size())
        result += QStringView(text).mid(p);
    return result;
}

QString Utils::escapeStringWithString(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('<'), kLessThanPlaceholder);
    out.replace(QLatin1Char('>'), kGreaterThanPlaceholder);
    return out;
}

QString Utils::stringWithEscapeString(const QString& text)
{
    QString out = text;
    out.replace(kLessThanPlaceholder, QLatin1Char('<'));
    out.replace(kGreaterThanPlaceholder, QLatin1Char('>'));
    return out;
}

QString Utils::markedLinkText(const QString& text)
{
    // Escaping has to come first: done later, it would also replace the brackets of the tags added
    // below. The result still holds placeholders, which stringWithEscapeString turns back.
    const QString escaped = escapeStringWithString(text);
    const QString withLinks = stringFromText(escaped, QStringLiteral("<a href=URL:%@>%@</a>"),
                                             regexHttpFromText(escaped));
    return stringFromText(withLinks, QStringLiteral("<a href=TEL:%@>%@</a>"),
                          regexPhoneNumberFromText(withLinks));
}

QString Utils::markedUserLinkText(qint64 userId, const QString& name)
{
    // The two-argument arg() fills both places in one pass, so a name containing %1 or %2 is
    // inserted as it stands.
    return QStringLiteral("<a href=USER:%1>%2</a>")
        .arg(QString::number(userId), escapeStringWithString(name));
}

QString Utils::markedLikesText(const QList<QPair<qint64, QString>>& likers)
{
    QStringList links;
    links.reserve(likers.size());
    for (const auto& [userId, name] : likers)
        links << markedUserLinkText(userId, name);
    return links.join(QStringLiteral("，"));
}

QString Utils::markedCommentText(qint64 writerId, const QString& writerName,
                                 const std::optional<QPair<qint64, QString>>& answered,
                                 const QString& body)
{
    QString out = markedUserLinkText(writerId, writerName);
    if (answered)
        out += QStringLiteral("回复") + markedUserLinkText(answered->first, answered->second);
    return out + QLatin1Char(':') + markedLinkText(body);
}

QEVLinkTarget Utils::linkTargetFromText(const QString& linkText)
{
    const qsizetype colon = linkText.indexOf(QLatin1Char(':'));
    // Four units hold no more than a bare "URL:" or "TEL:". A bare "USER:" gets past this check,
    // but its empty value fails in toLongLong and ends in the default target.
    if (linkText.size() <= 4 || colon < 0)
        return {};
    const QStringView kind = QStringView(linkText).left(colon);
    // Splitting at the first colon keeps later ones in the value: "URL:a:b" gives "a:b".
    const QString value = linkText.mid(colon + 1);
    if (kind == u"URL")
        return {QEVLinkTarget::Kind::Url, value, 0};
    if (kind == u"TEL")
        return {QEVLinkTarget::Kind::Tel, value, 0};
    if (kind == u"USER") {
        bool ok = false;
        const qint64 userId = value.toLongLong(&ok);
        if (ok)
            return {QEVLinkTarget::Kind::User, value, userId};
    }
    return {};
}

QString Utils::stringWithRelation(qint8 relation)
{
    switch (relation) {
    case 1:
        return QStringLiteral("爸爸");
    case 2:
        return QStringLiteral("妈妈");
    case 3:
        return QStringLiteral("爷爷");
    case 4:
        return QStringLiteral("奶奶");
    case 5:
        return QStringLiteral("姥爷");
    case 6:
        return QStringLiteral("姥姥");
    // Codes outside 1 to 6, including 0 and negatives, get the general word for a parent.
    default:
        return QStringLiteral("家长");
    }
}
