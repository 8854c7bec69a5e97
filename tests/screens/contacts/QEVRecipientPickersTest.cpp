// The recipient pickers and the receiver chooser in the signed-in client: the real address
// book over a real store, presented from the first tab as a stack of their own; picking opens
// the chat on that tab.
#include "screens/contacts/ContactScreenTestSupport.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/contacts/QEVContactGroupSelectCell.h"
#include "screens/contacts/QEVContactTitleSignSelectCell.h"
#include "screens/contacts/QEVMessageMultiSelectContactUserViewController.h"
#include "screens/contacts/QEVMessageSelectContactGroupViewController.h"
#include "screens/contacts/QEVMessageSelectedContactsFooterPopViewController.h"
#include "screens/contacts/QEVMessageSingleSelectContactUserViewController.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"
#include "screens/contacts/QEVSelectGroupsViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QLineEdit>

using falen::test::ContactScreenTest;
using falen::test::StoredPerson;

namespace {

// Names are their own pinyin here, so the filing can be read off them.
const QList<StoredPerson> kBook = {
    {.id = 2001, .type = ContactType::Teacher, .name = "wangfang", .preset = true},
    {.id = 2003, .type = ContactType::Teacher, .name = "liqiang"},
    {.id = 3002, .type = ContactType::Parent, .name = "zhanghuababa", .preset = true,
     .classes = {"10-一年级(1)班"}, .childName = "张华"},
    {.id = 3010, .type = ContactType::Parent, .name = "zhaoxuemama", .alias = "小雪妈妈",
     .signature = "天天向上"},
    {.id = 3011, .type = ContactType::Parent, .name = "ZHAOLEIBABA"},
    {.id = 3012, .type = ContactType::Parent, .name = "9haojiazhang"},
    {.id = 3013, .type = ContactType::Parent, .name = ""},
};

QStringList namesOf(const QEVContactSection& section)
{
    QStringList names;
    for (const QEVContactBasePtr& item : section.items)
        names << std::static_pointer_cast<QEVContactUser>(item)->contactName;
    return names;
}

class RecipientPickersTest : public ContactScreenTest {
protected:
    void SetUp() override
    {
        ContactScreenTest::SetUp();
        launchSignedIn(kBook);
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        ASSERT_TRUE(store.insertClassWithClassId(101, QStringLiteral("一年级(1)班")));
        ASSERT_TRUE(store.insertClassMemberWithClassId(101, 3010));
        ASSERT_TRUE(store.insertClassMemberWithClassId(101, 3011));
        ASSERT_TRUE(store.insertClassWithClassId(102, QStringLiteral("一年级(2)班")));
        ASSERT_TRUE(store.insertClassMemberWithClassId(102, 3012));
        ASSERT_TRUE(store.insertGroupWithGroupId(800001, QStringLiteral("家长群")));
        ASSERT_TRUE(store.insertGroupMemberWithGroupId(800001, QList<qint64>{3002, 3013}));
        QEVContactDataHandler::handler()->reloadContact();
    }

    //! Presents the screen as the root of a stack of its own over the first tab.
    template <typename Screen> Screen* present(Screen* screen)
    {
        m_nav->topViewController()->presentViewController(new QEVNavigationViewController(screen),
                                                          false);
        QCoreApplication::processEvents();
        return screen;
    }
    static QEVContactUserPtr contact(qint64 id)
    {
        return QEVContactDataHandler::handler()->getContact(id);
    }
    static void tapRow(QEVTableView* table, const QEVIndexPath& path)
    {
        table->delegate()->didSelectRowAtIndexPath(table, path);
        QCoreApplication::processEvents();
    }
    //! The chat the first tab shows once a pick closed the presented stack.
    QEVChatViewController* chatOnTab()
    {
        QEVChatViewController* chat = nullptr;
        (void)QTest::qWaitFor([&] {
            return (chat = qobject_cast<QEVChatViewController*>(m_nav->topViewController()));
        });
        return chat;
    }
};

} // namespace

TEST_F(RecipientPickersTest, SingleRecipientFilesSearchesAndOpensTheConversation)
{
    // A stored person conversation with the teacher.
    QEVTopic stored(2001, TopicReceiverType::Contact);
    stored.mTopicTilte = QStringLiteral("王老师");
    stored.mCreateTime = stored.mLatestRecTime = QEVClock::now();
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertTopicWithTopic(stored));

    auto* picker = present(new QEVMessageSingleSelectContactUserViewController());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    EXPECT_EQ(picker->title(), QStringLiteral("选择接收对象"));
    const QList<QEVContactSection>& sections = picker->sections();
    ASSERT_EQ(sections.size(), 4);
    // A preset teacher stays a teacher; the empty and the digit pinyin go to "#", before "Z".
    EXPECT_EQ(namesOf(sections.at(0)), (QStringList{"wangfang", "liqiang"}));
    EXPECT_EQ(namesOf(sections.at(1)), (QStringList{"zhanghuababa"}));
    EXPECT_EQ(namesOf(sections.at(2)), (QStringList{"", "9haojiazhang"}));
    EXPECT_EQ(namesOf(sections.at(3)), (QStringList{"ZHAOLEIBABA", "zhaoxuemama"}));
    EXPECT_EQ(picker->sectionIndexTitlesForTableView(picker->table()),
              (QStringList{"师", "班", "#", "Z"}));
    EXPECT_TRUE(screenshot(QStringLiteral("single-recipient-picker.png")));

    // By any part of the pinyin or the display name, ignoring case; teachers too.
    const QList<std::pair<QString, QList<qint64>>> searches = {
        {"XUE", {3010}}, {"雪妈", {3010}}, {"li", {2003}}, {"BABA", {3002, 3011}}};
    for (const auto& [text, ids] : searches) {
        picker->shouldReloadTableForSearchString(picker->searchController(), text);
        QList<qint64> found;
        for (const QEVContactUserPtr& c : picker->searchedDisplayList())
            found << c->contactID;
        EXPECT_EQ(found, ids) << qPrintable(text);
    }

    // The teacher's stored conversation opens with its title.
    picker->shouldReloadTableForSearchString(picker->searchController(), QStringLiteral("wang"));
    tapRow(picker->searchController()->searchResultsTableView(), {0, 0});
    QEVChatViewController* chat = chatOnTab();
    ASSERT_NE(chat, nullptr);
    QEVTopicPtr open = QEVMessageDataHandler::handler()->topic();
    ASSERT_NE(open, nullptr);
    EXPECT_GT(open->mTopicId, 0);
    EXPECT_EQ(open->mTopicTilte, QStringLiteral("王老师"));
    EXPECT_EQ(m_nav->topViewController()->presentedViewController(), nullptr);

    // Someone without one: a new, unstored conversation titled with the (empty) remark name.
    m_nav->popToRootViewController(false);
    picker = present(new QEVMessageSingleSelectContactUserViewController());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    picker->pickContact(contact(3011));
    ASSERT_NE(chatOnTab(), nullptr);
    open = QEVMessageDataHandler::handler()->topic();
    EXPECT_EQ(open->mReceiverId, 3011);
    EXPECT_EQ(open->mReceiverType, TopicReceiverType::Contact);
    EXPECT_LE(open->mTopicId, 0);
    EXPECT_TRUE(open->mTopicTilte.isEmpty());
}

TEST_F(RecipientPickersTest, MultiSelectCountsTicksAcrossFilterSearchAndPopUp)
{
    auto* chooser = present(new QEVMessageSelectContactGroupViewController());
    chooser->clearSelectedGroupsAndPushToSelectUserVC();
    auto* picker =
        qobject_cast<QEVMessageMultiSelectContactUserViewController*>(chooser->navigationController()
                                                                          ->topViewController());
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    QEVButton* ok = picker->confirmButton();
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(picker->selectedContactsFooterView()->isVisible());
    // No fixed sections: teachers by letter like everyone.
    EXPECT_EQ(picker->sectionIndexTitlesForTableView(picker->table()),
              (QStringList{"#", "L", "W", "Z"}));

    // Going back with nothing ticked leaves at once.
    picker->leftbarButtonClicked();
    (void)QTest::qWaitFor([&] { return chooser->navigationController()->topViewController() == chooser; });
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
    chooser->clearSelectedGroupsAndPushToSelectUserVC();
    picker = qobject_cast<QEVMessageMultiSelectContactUserViewController*>(
        chooser->navigationController()->topViewController());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    ok = picker->confirmButton();

    // Two ticked (3012 in class 102, 3010 in class 101), then class 101: only its members,
    // unticked; the one outside still counts.
    for (const qint64 id : {3012, 3010}) {
        picker->shouldReloadTableForSearchString(picker->searchController(),
                                                 contact(id)->contactName);
        picker->toggleContact(picker->searchController()->searchResultsTableView(), {0, 0});
    }
    EXPECT_EQ(picker->selectCount(), 2);
    EXPECT_EQ(ok->text(), QStringLiteral("确定(2人)"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(picker->selectedContactsFooterView()->isVisible());
    const QEVContactGroupPtr class101 = picker->selectPopViewController()->groups().value(0);
    ASSERT_NE(class101, nullptr);
    picker->selectPopViewController()->didSelectRowAtIndexPath(
        picker->selectPopViewController()->table(), {0, 0});
    EXPECT_EQ(picker->contacts().size(), 2);
    EXPECT_FALSE(contact(3010)->checked);
    EXPECT_TRUE(contact(3012)->checked);
    EXPECT_EQ(picker->selectCount(), 1);
    EXPECT_EQ(ok->text(), QStringLiteral("确定(1人)"));
    EXPECT_EQ(picker->selectedGroupLabel()->text(), QStringLiteral("一年级(1)班"));
    // The search stays inside the class: a tick there counts at once.
    picker->shouldReloadTableForSearchString(picker->searchController(), QStringLiteral("zhao"));
    ASSERT_EQ(picker->searchedDisplayList().size(), 2);
    picker->toggleContact(picker->searchController()->searchResultsTableView(), {0, 1});
    picker->toggleContact(picker->searchController()->searchResultsTableView(), {0, 0});
    EXPECT_EQ(picker->selectCount(), 3);
    auto* row = qobject_cast<QEVContactTitleSignSelectCell*>(
        picker->searchController()->searchResultsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isChecked());
    // Chosen in the address book's order, whatever the order of the ticks.
    QList<qint64> chosen;
    for (const QEVContactUserPtr& c : *picker->selectedContacts())
        chosen << c->contactID;
    EXPECT_EQ(chosen, (QList<qint64>{3010, 3011, 3012}));

    // The pop-up rises over the window with its rows above the footer bar.
    picker->clickSelectedFooterButton();
    falen::test::ManualAnimations::runPending();
    QCoreApplication::processEvents();
    QEVMessageSelectedContactsFooterPopViewController* pop = picker->footerPopViewController();
    ASSERT_TRUE(pop->isShowing());
    const int screenHeight = QEVWindow::screenSize().height();
    EXPECT_EQ(pop->geometry().bottom() + 1, screenHeight - 49);
    EXPECT_EQ(pop->height(), 3 * 55);
    EXPECT_EQ(picker->footerDisplayLabel()->text(), QStringLiteral("收起已选接收人"));
    EXPECT_TRUE(screenshot(QStringLiteral("recipient-picker-popup.png")));
    // Removing one takes a row off the top; its bottom stays at the bar.
    pop->delteCellAtIndexPath({0, 0});
    EXPECT_EQ(pop->height(), 2 * 55);
    EXPECT_EQ(pop->geometry().bottom() + 1, screenHeight - 49);
    EXPECT_EQ(picker->selectCount(), 2);
    pop->delteCellAtIndexPath({0, 0});
    pop->delteCellAtIndexPath({0, 0});
    falen::test::ManualAnimations::runPending();
    EXPECT_FALSE(pop->isShowing());
    EXPECT_EQ(picker->selectCount(), 0);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(picker->selectedContactsFooterView()->isVisible());

    // With recipients chosen, going back asks; "取消" keeps everything.
    picker->shouldReloadTableForSearchString(picker->searchController(), QStringLiteral("zhao"));
    picker->toggleContact(picker->searchController()->searchResultsTableView(), {0, 0});
    picker->leftbarButtonClicked();
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    QEVAlertView* ask = QEVAlertView::visibleAlerts().first();
    EXPECT_EQ(ask->message(), QStringLiteral("将清空已选择接收联系人，返回接收群组列表"));
    ask->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(chooser->navigationController()->topViewController(), picker);
    EXPECT_EQ(picker->selectCount(), 1);

    // Confirming one opens the person conversation on the tab.
    ok->click();
    QEVChatViewController* chat = chatOnTab();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(QEVMessageDataHandler::handler()->topic()->mReceiverType,
              TopicReceiverType::Contact);
}

TEST_F(RecipientPickersTest, ManyRecipientsStopTheSixtyFourPointsBelowTheTop)
{
    QList<StoredPerson> many;
    for (int i = 0; i < 14; ++i)
        many.append({.id = 4000 + i, .name = QStringLiteral("jia%1").arg(i, 2, 10, QLatin1Char('0'))});
    storeBook(many);
    auto* chooser = present(new QEVMessageSelectContactGroupViewController());
    chooser->clearSelectedGroupsAndPushToSelectUserVC();
    auto* picker = qobject_cast<QEVMessageMultiSelectContactUserViewController*>(
        chooser->navigationController()->topViewController());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isBuilt(); }));
    for (int i = 0; i < 14; ++i) {
        picker->shouldReloadTableForSearchString(picker->searchController(),
                                                 QStringLiteral("jia%1").arg(i, 2, 10, QLatin1Char('0')));
        picker->toggleContact(picker->searchController()->searchResultsTableView(), {0, 0});
    }
    EXPECT_EQ(picker->selectCount(), 14);
    picker->clickSelectedFooterButton();
    falen::test::ManualAnimations::runPending();
    QEVMessageSelectedContactsFooterPopViewController* pop = picker->footerPopViewController();
    const int screenHeight = QEVWindow::screenSize().height();
    EXPECT_EQ(pop->y(), 64);
    EXPECT_EQ(pop->height(), screenHeight - 64 - 49);
    // A removal while the list still overfills the pop-up leaves it where it is.
    pop->delteCellAtIndexPath({0, 3});
    EXPECT_EQ(pop->y(), 64);
    // A tap on the dimmed area closes it.
    QWidget* layer = picker->modalBgView();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer->childAt(10, 10), Qt::LeftButton, {}, QPoint(10, 10));
    falen::test::ManualAnimations::runPending();
    EXPECT_FALSE(pop->isShowing());
    EXPECT_FALSE(layer->isVisible());
}

TEST_F(RecipientPickersTest, ChooserChipsFollowTheCheckedGroups)
{
    auto* chooser = present(new QEVMessageSelectContactGroupViewController());
    QEVTableView* table = chooser->table();
    QEVSelectGroupsViewController* strip = chooser->selectGroupsViewController();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2 + 3);
    auto* groupRow = qobject_cast<QEVContactGroupSelectCell*>(table->cellForRowAtIndexPath({0, 4}));
    ASSERT_NE(groupRow, nullptr);
    EXPECT_EQ(groupRow->nameLabel()->text(), QStringLiteral("家长群(2人)"));
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_FALSE(strip->confirmButton()->isEnabled());

    // The "选择接收群组" row does nothing.
    tapRow(table, {0, 1});
    EXPECT_TRUE(chooser->selectedGroups()->isEmpty());
    // Checked in this order: custom group, class 102, class 101.
    for (const int row : {4, 3, 2})
        tapRow(table, {0, row});
    const auto chipTitles = [&] {
        QStringList titles;
        for (QEVButton* chip : strip->chips())
            titles << chip->text();
        return titles;
    };
    EXPECT_EQ(chipTitles(), (QStringList{"家长群", "一年级(2)班", "一年级(1)班"}));
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定(3组)"));
    EXPECT_TRUE(screenshot(QStringLiteral("receiver-chooser-chips.png")));
    // Unchecking the middle one in the list removes its chip.
    tapRow(table, {0, 3});
    EXPECT_EQ(chipTitles(), (QStringList{"家长群", "一年级(1)班"}));
    // Removing chips unchecks their groups; the last one disables the button.
    strip->clickButton(0);
    strip->clickButton(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chipTitles().isEmpty());
    for (const QEVContactGroupPtr& group : chooser->groupArray())
        EXPECT_FALSE(group->checked);
    EXPECT_EQ(strip->confirmButton()->text(), QStringLiteral("确定"));
    EXPECT_FALSE(strip->confirmButton()->isEnabled());

    // With a group checked the person row asks first; "取消" keeps it.
    tapRow(table, {0, 2});
    tapRow(table, {0, 0});
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    QEVAlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(chooser->selectedGroups()->size(), 1);
    EXPECT_EQ(chooser->navigationController()->topViewController(), chooser);

    // Confirming one class opens its class conversation on the tab.
    strip->confirmButton()->click();
    ASSERT_NE(chatOnTab(), nullptr);
    const QEVTopicPtr open = QEVMessageDataHandler::handler()->topic();
    EXPECT_EQ(open->mReceiverId, 101);
    EXPECT_EQ(open->mReceiverType, TopicReceiverType::ClassGroup);
}
