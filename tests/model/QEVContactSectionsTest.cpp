// The letter filing shared by the contact lists.
#include "entity/QEVContactUser.h"
#include "model/models/QEVContactSections.h"

#include <gtest/gtest.h>

namespace {

QList<QEVContactUserPtr> entries(const QStringList& sortKeys)
{
    QList<QEVContactUserPtr> out;
    for (const QString& key : sortKeys) {
        auto contact = std::make_shared<QEVContactUser>();
        contact->pinyinName = key;
        contact->contactID = out.size();
        out << contact;
    }
    return out;
}

//! "key:ids" per section.
QStringList shape(const QList<QEVContactSection>& sections)
{
    QStringList out;
    for (const QEVContactSection& section : sections) {
        QStringList ids;
        for (const QEVContactBasePtr& item : section.items)
            ids << QString::number(std::static_pointer_cast<QEVContactUser>(item)->contactID);
        out << section.sectionName + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

TEST(QEVContactSections, FilesUnderTheListsCatchAll)
{
    // 0 "zhao", 1 "#hash", 2 "9jiu", 3 "", 4 "ai", 5 "Zhao", 6 "zhao", 7 "张"
    const QList<QEVContactUserPtr> list =
        entries({"zhao", "#hash", "9jiu", "", "ai", "Zhao", "zhao", QStringLiteral("张")});
    // The address book and the pickers put everything else under "#" ...
    EXPECT_EQ(shape(QEVContactSections::letterSections(list, QLatin1Char('#'))),
              (QStringList{"#:3,1,2,7", "A:4", "Z:5,0,6"}));
    // ... group members and school lists keep "#" apart and file the rest under "*".
    EXPECT_EQ(shape(QEVContactSections::letterSections(list, QLatin1Char('*'))),
              (QStringList{"#:1", "*:3,2,7", "A:4", "Z:5,0,6"}));
    EXPECT_EQ(QEVContactSections::sorted(list, QLatin1Char('*')).size(), list.size());
    EXPECT_TRUE(QEVContactSections::letterSections(QList<QEVContactUserPtr>(), QLatin1Char('#'))
                    .isEmpty());
}
