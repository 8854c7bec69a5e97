#include "foundation/QEVBase64.h"

#include <array>

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kWebSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

QString baseEncode(const QByteArray& src, const char* charset, bool padded)
{
    if (src.isEmpty())
        return {};
    const auto* in = reinterpret_cast<const unsigned char*>(src.constData());
    const qsizetype n = src.size();
    QByteArray out;
    out.reserve(4 * ((n + 2) / 3));
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
        out.append(charset[(v >> 18) & 0x3F]);
        out.append(charset[(v >> 12) & 0x3F]);
        out.append(charset[(v >> 6) & 0x3F]);
        out.append(charset[v & 0x3F]);
    }
    const qsizetype rest = n - i;
    if (rest == 1) {
        const quint32 v = quint32(in[i]) << 16;
        out.append(charset[(v >> 18) & 0x3F]);
        out.append(charset[(v >> 12) & 0x3F]);
        if (padded)
            out.append("==");
    } else if (rest == 2) {
        const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8);
        out.append(charset[(v >> 18) & 0x3F]);
        out.append(charset[(v >> 12) & 0x3F]);
        out.append(charset[(v >> 6) & 0x3F]);
        if (padded)
            out.append('=');
    }
    return QString::fromLatin1(out);
}

bool isWhiteSpace(unsigned char c)
{
    return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32 || c == 160 || c == 255;
}

// Decoding rules: white space (9-13, 32, 160, 255) is skipped anywhere; a zero byte ends the
// input; "=" may only follow the second or third character of a group (after the second a second
// "=" must follow) and only white space may come after the padding; every other byte must be of
// the alphabet; with padding required the characters form whole groups, without it one
// character left over fails; bits beyond the last whole byte must be zero; no bytes is a failure.
std::optional<QByteArray> baseDecode(const QByteArray& src, const char* charset, bool requirePadding)
{
    if (src.isEmpty())
        return std::nullopt;
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i)
        value[static_cast<unsigned char>(charset[i])] = i;

    QByteArray out;
    out.reserve(3 * ((src.size() + 3) / 4));
    quint32 acc = 0;
    int inGroup = 0; // characters of the current group of four
    int padding = 0; // "=" seen
    int needPadding = 0;
    for (const char ch : src) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            break;
        if (isWhiteSpace(c))
            continue;
        if (c == '=') {
            if (padding == 0) {
                if (inGroup != 2 && inGroup != 3)
                    return std::nullopt;
                needPadding = inGroup == 2 ? 2 : 1;
            }
            if (++padding > needPadding)
                return std::nullopt;
            continue;
        }
        if (padding > 0)
            return std::nullopt; // only white space may follow the padding
        const int v = value[c];
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | quint32(v);
        if (++inGroup == 4) {
            out.append(char((acc >> 16) & 0xFF));
            out.append(char((acc >> 8) & 0xFF));
            out.append(char(acc & 0xFF));
            acc = 0;
            inGroup = 0;
        }
    }
    if (padding > 0 && padding != needPadding)
        return std::nullopt;
    if (padding == 0 && inGroup != 0) {
        if (requirePadding || inGroup == 1)
            return std::nullopt;
    }
    if (inGroup == 2) {
        if (acc & 0xF)
            return std::nullopt;
        out.append(char((acc >> 4) & 0xFF));
    } else if (inGroup == 3) {
        if (acc & 0x3)
            return std::nullopt;
        out.append(char((acc >> 10) & 0xFF));
        out.append(char((acc >> 2) & 0xFF));
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

QString QEVBase64::stringByEncodingData(const QByteArray& data, bool padded)
{
    return baseEncode(data, kStandard, padded);
}

QString QEVBase64::stringByWebSafeEncodingData(const QByteArray& data, bool padded)
{
    return baseEncode(data, kWebSafe, padded);
}

std::optional<QByteArray> QEVBase64::decodeString(const QString& text, bool padded)
{
    return baseDecode(text.toUtf8(), kStandard, padded);
}

std::optional<QByteArray> QEVBase64::webSafeDecodeString(const QString& text, bool padded)
{
    return baseDecode(text.toUtf8(), kWebSafe, padded);
}
