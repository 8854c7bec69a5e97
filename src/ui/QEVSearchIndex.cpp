/*
 * Finds list entries by a piece of text, without regard to case or accents. setEntries folds the
 * keys once into two parallel lists, the folded text and the position of its entry; search folds
 * the query the same way and scans them in order. Both sides have to pass through the same fold,
 * or equal texts would no longer match.
 */
#include "ui/QEVSearchIndex.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // The ICU buffer need not end in a zero, so the length is passed along.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool isPlainText(const QString& text)
{
    // Lower-case ASCII and the ideographs have nothing to fold: most keys skip ICU.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Upper-case letters and characters such as "ā" (U+0101) need the full folding; surrogates
        // lie above 0x9FFF and take that way too.
        if ((u >= u'A' && u <= u'Z') || (u >= 0x80 && (u < 0x4E00 || u > 0x9FFF)))
            return false;
    }
    return true;
}

} // namespace

QString QEVSearchIndex::fold(const QString& text)
{
    if (isPlainText(text))
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    // Decomposing splits "Zhāng" into "Zha", a combining macron and "ng"; dropping the mark and
    // folding the case gives "zhang".
    const icu::UnicodeString decomposed = nfd->normalize(toIcu(text), status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        // A code point outside the basic plane takes two UTF-16 units, so the step can be 2.
        i += U16_LENGTH(c);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    return fromIcu(bare);
}

void QEVSearchIndex::setEntries(const QList<QStringList>& keys)
{
    m_folded.clear();
    m_owner.clear();
    m_entries = int(keys.size());
    for (int entry = 0; entry < keys.size(); ++entry) {
        // Keys {"Li", "李"}, {}, {"Zhāng"} give the owners 0, 0, 2, while size() is 3: an entry
        // without keys still counts.
        for (const QString& key : keys.at(entry)) {
            if (key.isEmpty())
                continue;
            m_folded.append(fold(key));
            m_owner.append(entry);
        }
    }
}

QList<int> QEVSearchIndex::search(const QString& query) const
{
    QList<int> found;
    const QString folded = fold(query);
    // Tested after folding, since a query of combining marks alone folds to nothing, and an empty
    // text is contained in every key.
    if (folded.isEmpty())
        return found;
    for (int i = 0; i < m_folded.size(); ++i) {
        const int owner = m_owner.at(i);
        // Owners are stored in ascending order, so comparing with the last hit is enough to keep
        // an entry from appearing twice.
        if (!found.isEmpty() && found.constLast() == owner)
            continue; // found by an earlier key
        if (m_folded.at(i).contains(folded, Qt::CaseSensitive))
            found.append(owner);
    }
    return found;
}
