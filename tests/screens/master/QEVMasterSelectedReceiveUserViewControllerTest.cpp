// The administrator receivers' strip: the counting confirm button and the removable buttons.
#include "../../ui/UiTestSupport.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactUser.h"
#include "screens/master/QEVMasterSelectedReceiveUserViewController.h"
#include "ui/QEVButton.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using falen::test::KeyWindowTest;
using Strip = QEVMasterSelectedReceiveUserViewController;

namespace {

// An entry holds either a class or a person. Only the id and name are filled in, which is all
// these tests read.
Strip::Entry cls(qint64 id, const QString& name)
{
    auto c = std::make_shared<QEVMasterContactClass>();
    c->classId = id;
    c->className = name;
    return c;
}

Strip::Entry user(qint64 id, const QString& name)
{
    auto u = std::make_shared<QEVMasterContactUser>();
    u->userId = id;
    u->userName = name;
    return u;
}

// Makes the strip the window's root screen, so that its buttons are laid out and can take real
// mouse clicks.
class MasterStripTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        strip = new Strip();
        window->setRootViewController(strip);
        QCoreApplication::processEvents();
    }
    // Names the remaining entries in strip order, through the strip's own naming for both kinds of
    // entry.
    QStringList names() const
    {
        QStringList list;
        for (const Strip::Entry& entry : strip->groups())
            list << Strip::entryName(entry);
        return list;
    }
    // Looks the button up by its current index, since removing an entry shifts those after it.
    // Pending deletes are run afterwards, so the next tap does not meet buttons that are on their
    // way out. A failed assertion leaves only this helper, not the calling test.
    void tap(int index)
    {
        QEVButton* button = strip->groupButton(index);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        falen::test::flushDeletes();
    }
    Strip* strip = nullptr;
};

TEST_F(MasterStripTest, ConfirmCountsEntriesAndEachButtonRemovesItsOwn)
{
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_FALSE(strip->confirmButton()->isEnabled());

    // The spies are in place before the entries are set, so they would also count a signal sent by
    // setting them.
    QSignalSpy classes(strip, &Strip::updateUIWithCancelSelectedMasterClass);
    QSignalSpy users(strip, &Strip::updateUIWithCancelSelectedMasterUser);
    QSignalSpy confirms(strip, &Strip::doMasterConfirmNormal);
    strip->setGroups({cls(1, QStringLiteral("一年级一班")), user(2, QStringLiteral("张三")),
                      user(3, QStringLiteral("李四"))});
    // The count is of entries, whatever their kind: one class and two people make 3.
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定(3组)"));
    ASSERT_TRUE(strip->confirmButton()->isEnabled());
    QTest::mouseClick(strip->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(confirms.count(), 1);
    strip->grab().save(falen::test::screenshotDirectory() + QStringLiteral("/master-strip.png"));

    tap(0);
    ASSERT_EQ(classes.count(), 1);
    // The signal carries the removed entry itself, so its id tells which button was answered.
    EXPECT_EQ(classes.at(0).at(0).value<std::shared_ptr<QEVMasterContactClass>>()->classId, 1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定(2组)"));
    // The buttons moved along: the first now removes 张三.
    tap(1);
    tap(0);
    ASSERT_EQ(users.count(), 2);
    // With 张三 (2) and 李四 (3) left, tapping index 1 and then index 0 removes 3 before 2.
    EXPECT_EQ(users.at(0).at(0).value<std::shared_ptr<QEVMasterContactUser>>()->userId, 3);
    EXPECT_EQ(users.at(1).at(0).value<std::shared_ptr<QEVMasterContactUser>>()->userId, 2);
    EXPECT_TRUE(strip->groups().isEmpty());
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_FALSE(strip->confirmButton()->isEnabled());
    // An index without a button gives null, which tap() relies on for its check.
    EXPECT_EQ(strip->groupButton(0), nullptr);
}

TEST_F(MasterStripTest, LongNamesMakeLongButtonsAndTheStripScrollsToTheEnd)
{
    const QString longName = QStringLiteral("实验小学二〇二六届三年级七班兴趣小组");
    QList<Strip::Entry> entries;
    for (int i = 0; i < 6; ++i)
        entries << cls(i, longName);
    strip->setGroups(entries);
    // An entry's length is its button's width plus 8, so the two must change together.
    EXPECT_EQ(strip->groupButton(0)->width(), Strip::entryLength(entries.first()) - 8);
    EXPECT_GT(Strip::entryLength(entries.first()), Strip::entryLength(user(1, QStringLiteral("张三"))));
    QScrollBar* bar = strip->strip()->horizontalScrollBar();
    // The content must be wider than the strip; otherwise the next check would compare 0 with 0
    // and prove nothing.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
