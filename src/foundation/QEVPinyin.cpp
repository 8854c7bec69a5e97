/*
 * Spells Chinese text in toneless Latin letters through two constant tables: a code unit gives a
 * syllable number, and that number gives the letters. The number 0 means no reading, and such a
 * unit is copied through unless it is a fullwidth Latin letter.
 */
#include "foundation/QEVPinyin.h"

#include "foundation/QEVPinyinTable.h"

#include <QVarLengthArray>

using namespace qev::pinyin;

int QEVPinyin::syllableNumber(char16_t unit)
{
    if (unit < kFirstHanzi || unit > kLastHanzi)
        return 0;
    return kReadings[unit - kFirstHanzi];
}

QLatin1String QEVPinyin::syllable(int number)
{
    if (number < 1 || number > kSyllableCount)
        return {};
    return QLatin1String(kSyllables[number]);
}

QString QEVPinyin::pinyinWithHanzi(const QString& hanzi)
{
    if (hanzi.isEmpty())
        return {};
    // Most names fit the stack buffer; longer texts grow it instead of being cut.
    QVarLengthArray<char16_t, 256> out;
    for (const QChar ch : hanzi) {
        // Works on UTF-16 units, so an ideograph beyond U+FFFF arrives as two surrogates; neither
        // has a reading, and both are copied in order.
        const char16_t c = ch.unicode();
        if (c >= 0xFF21 && c <= 0xFF3A) {
            out.append(char16_t(c - 0xFF21 + u'a')); // fullwidth capitals
        } else if (c >= 0xFF41 && c <= 0xFF5A) {
            out.append(char16_t(c - 0xFF41 + u'a')); // fullwidth small letters
        } else if (const int k = syllableNumber(c); k != 0) {
            for (const char* p = kSyllables[k]; *p; ++p)
                out.append(char16_t(*p));
        } else {
            out.append(c);
        }
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size());
}
