#pragma once

#include <QString>

//! Chinese characters to toneless pinyin letters, one fixed reading per character, for sort and
//! search keys ("张三" → "zhangsan").
class QEVPinyin {
public:
    QEVPinyin() = delete;

    //! Each ideograph of U+4E00..U+9FFF with a reading becomes its letters; fullwidth Latin
    //! letters become lower-case ASCII; everything else is kept as it is. No separators.
    static QString pinyinWithHanzi(const QString& hanzi);
    //! The syllable number (1-based) of one code unit, 0 when it has no reading.
    static int syllableNumber(char16_t unit);
    //! The letters of a syllable number, empty when out of range.
    static QLatin1String syllable(int number);
};

//! The pinyin of any text (the text extension of the toolbox).
inline QString qevPinyin(const QString& text)
{
    return QEVPinyin::pinyinWithHanzi(text);
}
