#pragma once

#include <QtGlobal>

// The constant tables of the pinyin conversion (generated into QEVPinyinTable.cpp).
namespace qev::pinyin {

inline constexpr int kSyllableCount = 406;
inline constexpr char16_t kFirstHanzi = 0x4E00;
inline constexpr char16_t kLastHanzi = 0x9FFF;
inline constexpr int kReadingCount = kLastHanzi - kFirstHanzi + 1;

//! Toneless syllables, numbered from 1 (entry 0 is unused); stored readings are these numbers.
extern const char* const kSyllables[kSyllableCount + 1];
//! Syllable number of each code point from U+4E00, 0 for none.
extern const quint16 kReadings[kReadingCount];

} // namespace qev::pinyin
