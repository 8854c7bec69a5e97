// The search keys of the contact lists: folded without case and diacritics, matched anywhere.
#include "ui/QEVSearchIndex.h"

#include <gtest/gtest.h>

// Folding yields the form both keys and queries are compared in. "ß" opens into "ss", so a folded
// text can be longer than its source, while Chinese characters and digits pass through unchanged
// and an empty string stays empty.
TEST(QEVSearchIndex, FoldsCaseAndDiacritics)
{
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        {QStringLiteral("zhang"), QStringLiteral("zhang")},
        {QStringLiteral("ZHANG"), QStringLiteral("zhang")},
        {QStringLiteral("Zhāng Lǚ"), QStringLiteral("zhang lu")},
        {QStringLiteral("ÉRIC"), QStringLiteral("eric")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("张华爸爸"), QStringLiteral("张华爸爸")},
        {QStringLiteral("9号"), QStringLiteral("9号")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QEVSearchIndex::fold(c.text), c.folded) << c.text.toStdString();
}

TEST(QEVSearchIndex, FindsEntriesByAnyKeyOnceInEntryOrder)
{
    // Four entries of two keys each. The query "a" finds entries 0, 1 and 3; entry 1 matches
    // through both "liqiang" and "Zhang Li" yet is listed once.
    QEVSearchIndex index;
    index.setEntries({{QStringLiteral("zhanghua"), QStringLiteral("张华爸爸")},
                      {QStringLiteral("liqiang"), QStringLiteral("Zhang Li")},
                      {QStringLiteral("Éric"), QString()},
                      {QStringLiteral("wangfang"), QStringLiteral("王芳")}});
    // Counts entries, not keys: 4, not 8.
    EXPECT_EQ(index.size(), 4);
    EXPECT_EQ(index.search(QStringLiteral("ZHANG")), (QList<int>{0, 1}));
    EXPECT_EQ(index.search(QStringLiteral("华爸")), QList<int>{0});
    EXPECT_EQ(index.search(QStringLiteral("eri")), QList<int>{2});
    EXPECT_EQ(index.search(QStringLiteral("a")), (QList<int>{0, 1, 3}));
    // An empty query finds nothing, although an empty string is contained in every key.
    EXPECT_TRUE(index.search(QString()).isEmpty());
    EXPECT_TRUE(index.search(QStringLiteral("zhou")).isEmpty());
    // Setting entries replaces the old ones, so a key that matched before is gone.
    index.setEntries({});
    EXPECT_TRUE(index.search(QStringLiteral("a")).isEmpty());
}
