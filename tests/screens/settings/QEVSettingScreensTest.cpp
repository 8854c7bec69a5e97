// The settings branch of the "我" tab on the running client, connected to a loopback peer that
// records every request: the settings rows and the password page, the earpiece switch and the
// text size, the reminder sound and period (sent once however the screen is left), the privacy
// switches, the name editor, the teaching information and "关于".
#include "app/AppTestSupport.h"
#include "app/RecordingStandIn.h"

#include "entity/QEVTeachInfo.h"
#include "model/QEVWebToken.h"
#include "network/QEVMessagePacket.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/settings/QEVAboutViewController.h"
#include "screens/settings/QEVFontSizeViewController.h"
#include "screens/settings/QEVGeneralViewController.h"
#include "screens/settings/QEVModifyNameViewController.h"
#include "screens/settings/QEVMsgNotifyTimeIntevalViewController.h"
#include "screens/settings/QEVNotifySoundSettingViewController.h"
#include "model/QEVReplyWait.h"
#include "screens/settings/QEVPrivateViewController.h"
#include "screens/settings/QEVRecMsgNotifySettingViewController.h"
#include "screens/settings/QEVSettingViewController.h"
#include "screens/settings/QEVTeachInfoViewController.h"
#include "screens/settings/QEVUserInfoViewController.h"
#include "screens/settings/QEVAvatarChanger.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVSettingTitleContentVNetCell.h"
#include "ui/QEVImageView.h"
#include "screens/web/QEVHandOffWebViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVDatePickerSheet.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace {

// Drives the settings screens with simulated mouse and keyboard input and checks three things:
// what the cells show, what the shared QEVSetting record holds, and which bytes reach the loopback
// peer. Screens are pushed on one navigation stack and read back through the labels, switches and
// checkmarks of their cells. Every request the peer gets is kept in one list, which the helpers
// filter by command. The peer does not confirm changes here; a test posts the confirming
// notification itself, so it can look at the record both before and after.
constexpr qint64 kMe = 3001;
// Command numbers by which requests() picks bodies. As the tests read them, the period body is
// start hour, start minute, end hour, end minute; the privacy body is one byte per flag, with the
// two switches first; the user info body starts with a type byte, where 1 is the avatar, 3 the
// birthday and 4 the sex.
constexpr qint16 kSetNoticeTime = 0x2120;
constexpr qint16 kPrivacy = 0x1235;
constexpr qint16 kUserInfoUpdate = 0x1261;

// The static helpers work on any table screen, while the others act on whatever lies on top of
// m_stack. The void helpers use ASSERT, which leaves only the helper itself, so the calling test
// goes on after such a failure.
class SettingScreensTest : public AppTest {
protected:
    // The peer must listen before the launch, because the launch helper waits for the reply to the
    // client's login. A fatal failure here or in that helper keeps googletest from running the
    // test body, so the tests use m_stack without checking it.
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_standIn.listen([this](qint16 command, const QEVMessagePacket& body) {
            // Keeps everything in order of arrival, the sign-in traffic included, which is why the
            // tests ask by command and never look at the size of this list.
            m_requests.append({command, body});
        }));
        launchSignedIn();
    }

    //! The signed-in parent on the main shell, connected, on the "我" tab.
    void launchSignedIn()
    {
        storeSignedInParent(kMe);
        // With the running version stored as the last one used, the launch does not look like the
        // first start after an update and leaves the stored sign-in alone. It has to be written
        // before launch().
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        launch();
        ASSERT_TRUE(waitForLoginReply());
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        ASSERT_TRUE(shell);
        // Tabs count from 0, so 4 is the fifth. The same index picks the stack below, which makes
        // the screens pushed later the ones in view.
        shell->setSelectedIndex(4);
        m_stack = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(4));
        ASSERT_TRUE(m_stack);
        // Set after the launch, on the record the running client uses; the account row of the
        // settings screen is expected to show exactly this number.
        QEVSetting::sharedSetting()->setPhoneNumber(QStringLiteral("13900000001"));
    }

    //! Pushes the screen as the "我" tab pushes its rows: without the tab bar.
    template <typename Screen>
    Screen* push(Screen* screen)
    {
        // The caller gets the pointer for convenience only and must not delete it. A screen that
        // has been closed may be gone, as the name editor test shows, so the pointer should not be
        // used after tapBack() or swipeBack().
        screen->setHidesBottomBarWhenPushed(true);
        m_stack->pushViewController(screen, false);
        settle();
        return screen;
    }
    //! The bodies of one command the peer received so far.
    QList<QEVMessagePacket> requests(qint16 command)
    {
        QList<QEVMessagePacket> found;
        // std::as_const keeps the range loop from detaching the Qt list, which would copy it.
        for (const auto& [sent, body] : std::as_const(m_requests)) {
            if (sent == command)
                found << body;
        }
        return found;
    }
    //! Waits a moment for requests to arrive, then reads the first `width` bytes of each body of
    //! one command.
    QList<QList<int>> receivedBytes(qint16 command, int expected, int width = 0)
    {
        (void)QTest::qWaitFor([&] { return requests(command).size() >= expected; }, 3000);
        // The result of the wait is dropped on purpose: after 3 seconds without enough requests
        // the caller's comparison fails and prints what did arrive. This extra round of events
        // lets a request beyond the expected number show up too. With `expected` 0 the wait ends
        // at once, so only what has arrived by then is seen.
        QCoreApplication::processEvents();
        QList<QList<int>> all;
        // Reading moves a body's position, so each one is read from a copy and a later call starts
        // again at its first byte. With the default width of 0 every body gives an empty list, and
        // the size of the result is simply the number of requests.
        for (QEVMessagePacket body : requests(command)) {
            QList<int> bytes;
            for (int i = 0; i < width; ++i)
                bytes << quint8(body.readByte());
            all << bytes;
        }
        return all;
    }

    // Can give null for a row without a cell. labelsOf(), switchOf() and checked() accept that,
    // while tapRow() and flip() fail the test.
    static QEVTableViewCell* cell(QEVTableViewController* screen, int section, int row)
    {
        return screen->table()->cellForRowAtIndexPath({section, row});
    }
    // The texts come in the order of the child labels, which titleOf() and valueOf() rely on: the
    // title is taken as the first and the value as the second. A further label placed before them
    // in a cell would shift both. A null cell gives an empty list, so titleOf() returns an empty
    // string and the comparison fails instead of crashing.
    static QStringList labelsOf(QEVTableViewCell* cell)
    {
        QStringList texts;
        if (!cell)
            return texts;
        for (QLabel* label : cell->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
    static QString titleOf(QEVTableViewCell* cell) { return labelsOf(cell).value(0); }
    static QString valueOf(QEVTableViewCell* cell) { return labelsOf(cell).value(1); }
    //! A finger on the row.
    static void tapRow(QEVTableViewController* screen, int section, int row)
    {
        QEVTableViewCell* row_ = cell(screen, section, row);
        ASSERT_NE(row_, nullptr) << section << "," << row;
        // The click goes straight to the cell, in the cell's own coordinates: 100 from its left
        // edge and half way down, whatever the height of the row.
        QTest::mouseClick(row_, Qt::LeftButton, {}, QPoint(100, row_->height() / 2));
        settle();
    }
    // qobject_cast turns both a null cell and a cell of another kind into null, so one check by
    // the caller covers both.
    static QEVSwitch* switchOf(QEVTableViewCell* cell)
    {
        auto* row = qobject_cast<QEVSettingTitleSwitchCell*>(cell);
        return row ? row->aSwitch() : nullptr;
    }
    // Pass a cell looked up just now: a flip can rebuild the table, as on the period screen, where
    // it adds or removes a section.
    static void flip(QEVTableViewCell* cell)
    {
        QEVSwitch* control = switchOf(cell);
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
        settle();
    }
    // Looks in section 0 only, where the font size and sound lists have their rows. A row without
    // a cell counts as unchecked.
    static bool checked(QEVTableViewController* screen, int row)
    {
        QEVTableViewCell* c = cell(screen, 0, row);
        return c && c->accessoryType() == QEVTableViewCell::Accessory::Checkmark;
    }
    QEVViewController* top() const { return m_stack->topViewController(); }
    void tapBack()
    {
        QWidget* back = m_stack->navigationBar()->leftWidget();
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        // The pop is animated, and it has to be run to its end before top() gives the screen
        // underneath.
        m_animations->runPending();
        settle();
    }
    void swipeBack()
    {
        QWidget* screen = top();
        QTest::mousePress(screen, Qt::LeftButton, {}, QPoint(10, 300));
        // The x values are finger positions in fixed terms, while the events need positions on the
        // screen itself. The stack's offset is read afresh for every move, since the drag may
        // shift it: with the stack at 30, a finger at 80 is at 50 on the screen. Without the
        // subtraction the finger would seem to run ahead of the drag.
        for (int x : {40, 80, 120, 160})
            QTest::mouseMove(screen, QPoint(x - m_stack->x(), 300));
        QTest::mouseRelease(screen, Qt::LeftButton, {}, QPoint(160 - m_stack->x(), 300));
        m_animations->runPending();
        settle();
    }
    // Only the writing of the picture is checked, not its content; the pictures are for people to
    // look at.
    void shoot(const QString& name)
    {
        settle();
        EXPECT_TRUE(window()->grab().save(screenshotDirectory() + QLatin1Char('/') + name));
    }

    falen::test::RecordingStandIn m_standIn;
    QList<std::pair<qint16, QEVMessagePacket>> m_requests;
    // A QPointer because the shell holds the stack: it turns null if the stack is destroyed.
    QPointer<QEVNavigationViewController> m_stack;
};

} // namespace

TEST_F(SettingScreensTest, SettingsRowsLeadToTheirScreensAndThePasswordPageCarriesTheToken)
{
    auto* settings = push(new QEVSettingViewController);
    EXPECT_EQ(settings->table()->numberOfSections(), 3);
    EXPECT_EQ(labelsOf(cell(settings, 0, 0)),
              (QStringList{"我的帐号", "13900000001"}));
    EXPECT_EQ(titleOf(cell(settings, 0, 1)), QStringLiteral("新消息提醒"));
    EXPECT_EQ(titleOf(cell(settings, 1, 0)), QStringLiteral("通用"));
    EXPECT_EQ(titleOf(cell(settings, 2, 0)), QStringLiteral("关于Orvia“Falen”"));
    ASSERT_NE(settings->logoutButton(), nullptr);
    EXPECT_EQ(settings->logoutButton()->text(), QStringLiteral("退出登录"));
    shoot(QStringLiteral("settings.png"));

    // The account row leads nowhere.
    tapRow(settings, 0, 0);
    EXPECT_EQ(top(), settings);

    // These are the titles of the opened screens, which need not equal the row texts: the row
    // "新消息提醒" opens "接收新消息提醒".
    const struct {
        int section;
        int row;
        const char* title;
    } entries[] = {{0, 1, "接收新消息提醒"}, {1, 0, "通用"}, {2, 0, "关于"}};
    for (const auto& entry : entries) {
        tapRow(settings, entry.section, entry.row);
        EXPECT_EQ(top()->title(), QString::fromUtf8(entry.title));
        EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
        tapBack();
        // Fatal, because the next pass taps a row of this screen and needs it on top again.
        ASSERT_EQ(top(), settings);
    }

    tapRow(settings, 0, 2);
    auto* page = qobject_cast<QEVHandOffWebViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->specifiedTitle(), QStringLiteral("修改密码"));
    EXPECT_FALSE(page->showActionButton());
    // The expected address is built with the same token helper the client has, so equality alone
    // would not show where the token goes. The check of the path below adds that: it follows the
    // page's own path after "/sid/".
    const QUrl expected = QEVWebToken::urlWithUserToken(
        QUrl(QEVWebToken::portalBase() + QStringLiteral("/InfoClient/pwdIndex")));
    EXPECT_EQ(page->request().url, expected);
    EXPECT_TRUE(page->request().url.path().startsWith(QStringLiteral("/InfoClient/pwdIndex/sid/")));
}

TEST_F(SettingScreensTest, TheEarpieceSwitchShowsTheOppositeOfTheLoudspeaker)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // The flips below are relative, so the start has to be known. Loudspeaker on shows the switch
    // off; the first flip turns the switch on and the loudspeaker off, and the second brings both
    // back.
    ASSERT_TRUE(setting->isSpeakerMode());
    auto* general = push(new QEVGeneralViewController);
    EXPECT_EQ(general->table()->numberOfSections(), 2);
    EXPECT_EQ(general->titleForFooterInSection(general->table(), 1),
              QStringLiteral("若发现软件数据错误或莫名退出，请尝试“重置软件”。"));
    EXPECT_EQ(general->titleForFooterInSection(general->table(), 0), QString());
    EXPECT_EQ(titleOf(cell(general, 0, 0)), QStringLiteral("听筒模式"));
    EXPECT_FALSE(switchOf(cell(general, 0, 0))->isChecked());
    shoot(QStringLiteral("settings-general.png"));

    flip(cell(general, 0, 0));
    EXPECT_FALSE(setting->isSpeakerMode());
    EXPECT_TRUE(switchOf(cell(general, 0, 0))->isChecked());
    flip(cell(general, 0, 0));
    EXPECT_TRUE(setting->isSpeakerMode());
}

TEST_F(SettingScreensTest, TheTextSizeIsCheckedStoredAndShownOnTheGeneralScreen)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Sizes 0 to 2 are also the row numbers. For 3 and -1, outside that range, the text falls back
    // to the small size but no row is marked; a checkedRow of -1 equals no row, so all three must
    // be unchecked.
    const struct {
        qint64 stored;
        const char* shown;
        int checkedRow;
    } cases[] = {{0, "小字体", 0}, {1, "中字体", 1}, {2, "大字体", 2}, {3, "小字体", -1},
                 {-1, "小字体", -1}};
    for (const auto& c : cases) {
        setting->setFontSizeType(c.stored);
        EXPECT_EQ(QEVGeneralViewController::fontSizeText(c.stored), QString::fromUtf8(c.shown));
        auto* sizes = push(new QEVFontSizeViewController);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(checked(sizes, row), row == c.checkedRow) << c.stored << " row " << row;
        tapBack();
    }

    // Starts from the middle size so that the tap on the large one is a real change. The general
    // screen is built while 1 is stored and must show the new size after the return, so it has to
    // read the record again when it comes back.
    setting->setFontSizeType(1);
    auto* general = push(new QEVGeneralViewController);
    EXPECT_EQ(valueOf(cell(general, 0, 1)), QStringLiteral("中字体"));
    tapRow(general, 0, 1);
    auto* sizes = qobject_cast<QEVFontSizeViewController*>(top());
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(titleOf(cell(sizes, 0, 0)), QStringLiteral("小字体"));
    EXPECT_EQ(cell(sizes, 0, 2)->findChild<QLabel*>()->font(), QEVAppStyle::systemFont(18));
    tapRow(sizes, 0, 2);
    EXPECT_EQ(setting->fontSizeType(), 2);
    EXPECT_EQ((QList<bool>{checked(sizes, 0), checked(sizes, 1), checked(sizes, 2)}),
              (QList<bool>{false, false, true}));
    // The checked row again: the mark stays and the same size is stored.
    tapRow(sizes, 0, 2);
    EXPECT_TRUE(checked(sizes, 2));
    EXPECT_EQ(setting->fontSizeType(), 2);
    tapBack();
    EXPECT_EQ(valueOf(cell(general, 0, 1)), QStringLiteral("大字体"));
}

TEST_F(SettingScreensTest, AChosenSoundIsPlayedStoredAndNamedOnTheEntryRow)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Sound ids count from 0 and the names from 1, so id 2 is "提示音3" on the entry row. The list
    // has its own wording, "铃声", with the same counting: row 3 is "铃声4".
    setting->setNotifySoundId(2);
    auto* reminders = push(new QEVRecMsgNotifySettingViewController);
    EXPECT_EQ(labelsOf(cell(reminders, 0, 0)), (QStringList{"提示音设置", "提示音3"}));
    EXPECT_EQ(titleOf(cell(reminders, 1, 0)), QStringLiteral("信息提醒时间段"));

    tapRow(reminders, 0, 0);
    auto* sounds = qobject_cast<QEVNotifySoundSettingViewController*>(top());
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(titleOf(cell(sounds, 0, 3)), QStringLiteral("铃声4"));
    EXPECT_TRUE(checked(sounds, 2));
    tapRow(sounds, 0, 0);
    // The recorder adds up every sound played, so the lists here also show that a tap plays its
    // sound once and that opening the screen plays none.
    EXPECT_EQ(m_platform->sounds->played, QList<int>{0});
    EXPECT_EQ(setting->notifySoundId(), 0);
    EXPECT_TRUE(checked(sounds, 0));
    EXPECT_FALSE(checked(sounds, 2));
    tapRow(sounds, 0, 2);
    EXPECT_EQ(m_platform->sounds->played, (QList<int>{0, 2}));
    EXPECT_EQ(setting->notifySoundId(), 2);
    EXPECT_EQ((QList<bool>{checked(sounds, 0), checked(sounds, 2)}), (QList<bool>{false, true}));
    // Changed behind the open list, without a tap: the entry row can show "提示音2" only by reading
    // the record on return, not by remembering the last tap.
    setting->setNotifySoundId(1);
    tapBack();
    EXPECT_EQ(valueOf(cell(reminders, 0, 0)), QStringLiteral("提示音2"));
}

TEST_F(SettingScreensTest, ThePeriodScreenShowsBothStatesAndPicksWithinTheOtherSide)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setNotifyTime(QEVSetting::kNotifyAllDay);
    auto* period = push(new QEVMsgNotifyTimeIntevalViewController);
    QEVTableView* table = period->table();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_TRUE(switchOf(cell(period, 0, 0))->isChecked());
    EXPECT_EQ(period->titleForFooterInSection(table, 0),
              QStringLiteral("关闭全天提醒后，消息只在设定时间内提醒。"));
    shoot(QStringLiteral("settings-period-allday.png"));

    // Turning "all day" off stores the daytime period and adds a second section with the start and
    // end rows, 08:00 and 20:00. The footer explaining the switch belongs to the all-day state and
    // goes away.
    flip(cell(period, 0, 0));
    EXPECT_EQ(setting->notifyTime(), QEVSetting::kNotifyDaytime);
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(period->titleForFooterInSection(table, 0), QString());
    EXPECT_FALSE(switchOf(cell(period, 0, 0))->isChecked());
    EXPECT_EQ(titleOf(cell(period, 1, 0)), QStringLiteral("分时段提醒"));
    EXPECT_EQ(labelsOf(cell(period, 1, 1)), (QStringList{"开始时间", "08:00"}));
    EXPECT_EQ(labelsOf(cell(period, 1, 2)), (QStringList{"结束时间", "20:00"}));
    shoot(QStringLiteral("settings-period-window.png"));

    // The period is packed as four bytes from the highest down: start hour, start minute, end
    // hour, end minute. 0x09 is 9, 0x1E is 30, 0x12 is 18 and 0x00 is 0. The record is set
    // directly here, so the table has to be reloaded by hand.
    setting->setNotifyTime(0x091E1200); // 09:30-18:00
    table->reloadData();
    settle();
    tapRow(period, 1, 1);
    QEVDatePickerSheet* sheet = period->datePickerSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->date().time(), QTime(9, 30));
    // The other end of the period bounds the picker: the start can be no later than 18:00, and
    // below the end can be no earlier than the new start.
    EXPECT_EQ(sheet->maxDate().time(), QTime(18, 0));
    // Keeps the date the sheet already has and replaces only the time, because its limits are full
    // date-times and another day would change how they compare.
    sheet->setDate(QDateTime(sheet->date().date(), QTime(7, 15)));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    m_animations->runPending();
    settle();
    // Only the two upper bytes change: 7 is 0x07 and 15 is 0x0F, while 18:00 stays 0x1200.
    EXPECT_EQ(setting->notifyTime(), 0x070F1200);
    EXPECT_EQ(valueOf(cell(period, 1, 1)), QStringLiteral("07:15"));

    tapRow(period, 1, 2);
    // Asked for again after each tap on a row; the pointer from the picker confirmed before must
    // not be used.
    sheet = period->datePickerSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->minDate().time(), QTime(7, 15));
    // Earlier than the start is held at the start.
    sheet->setDate(QDateTime(sheet->date().date(), QTime(6, 0)));
    EXPECT_EQ(sheet->date().time(), QTime(7, 15));
    sheet->setDate(QDateTime(sheet->date().date(), QTime(22, 5)));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    m_animations->runPending();
    settle();
    // 22:05 is 0x16 and 0x05, and the start chosen before stays. Cancelling the third picker must
    // leave this same value.
    EXPECT_EQ(setting->notifyTime(), 0x070F1605);

    // A tap on the dimmed area cancels.
    tapRow(period, 1, 1);
    sheet = period->datePickerSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setDate(QDateTime(sheet->date().date(), QTime(5, 0)));
    QTest::mouseClick(sheet->tapArea(), Qt::LeftButton, {}, QPoint(10, 10));
    m_animations->runPending();
    settle();
    EXPECT_EQ(setting->notifyTime(), 0x070F1605);
    // Nothing went to the server while the screen was open.
    EXPECT_TRUE(requests(kSetNoticeTime).isEmpty());
}

TEST_F(SettingScreensTest, LeavingThePeriodScreenSendsItOnceByBackButtonOrBySwipe)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // 0x07, 0x0F, 0x16 and 0x05 are 7, 15, 22 and 5, the four bytes expected in the body.
    setting->setNotifyTime(0x070F1605);
    push(new QEVMsgNotifyTimeIntevalViewController);
    tapBack();
    EXPECT_EQ(receivedBytes(kSetNoticeTime, 1, 4), (QList<QList<int>>{{7, 15, 22, 5}}));

    setting->setNotifyTime(QEVSetting::kNotifyAllDay);
    auto* period = push(new QEVMsgNotifyTimeIntevalViewController);
    // A picker over the screen does not count as leaving it.
    flip(cell(period, 0, 0));
    tapRow(period, 1, 1);
    ASSERT_NE(period->datePickerSheet(), nullptr);
    period->datePickerSheet()->cancel();
    m_animations->runPending();
    settle();
    swipeBack();
    // Only the tab's first screen is left, so the swipe really closed the period screen before the
    // requests are counted.
    ASSERT_EQ(m_stack->viewControllers().size(), 1);
    // The first body is still in the list, hence two. A third would mean that opening or
    // cancelling the picker had sent the period as well. The second is the daytime period, 8:00 to
    // 20:00, that the flip stored.
    EXPECT_EQ(receivedBytes(kSetNoticeTime, 2, 4),
              (QList<QList<int>>{{7, 15, 22, 5}, {8, 0, 20, 0}}));
}

TEST_F(SettingScreensTest, PrivacySwitchesSendAllThreeFlagsAndTheRecordFollowsTheConfirmation)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // Stored bytes 0, 1 and 2: any value but 0 is on.
    setting->setBAddFriendCheck(0);
    setting->setBSearchPhoneCheck(2);
    setting->setBTeacherPhoneShow(1);
    auto* privacy = push(new QEVPrivateViewController);
    EXPECT_EQ(privacy->title(), QStringLiteral("隐私"));
    EXPECT_EQ(titleOf(cell(privacy, 0, 0)), QStringLiteral("加我为好友时需要手机验证"));
    EXPECT_EQ(titleOf(cell(privacy, 0, 1)), QStringLiteral("可通过手机号搜索到我"));
    EXPECT_FALSE(switchOf(cell(privacy, 0, 0))->isChecked());
    EXPECT_TRUE(switchOf(cell(privacy, 0, 1))->isChecked());

    // From the stored 0, 2, 1 the flips give 1,1,1, then 1,0,1, then 1,1,1. Each request carries
    // all the flags as the screen now has them, not as the record does: the first flag stays 1 in
    // the later ones although the record still holds 0. The stored 2 is sent as 1.
    flip(cell(privacy, 0, 0));
    flip(cell(privacy, 0, 1));
    flip(cell(privacy, 0, 1));
    EXPECT_EQ(receivedBytes(kPrivacy, 3, 3),
              (QList<QList<int>>{{1, 1, 1}, {1, 0, 1}, {1, 1, 1}}));
    // Nothing changes in the record before the server agrees.
    EXPECT_EQ(setting->bAddFriendCheck(), 0);
    EXPECT_EQ(setting->bSearchPhoneCheck(), 2);
    // Stands for the server's agreement. The record then takes the flags last sent, which also
    // turns the 2 into a plain 1.
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyPrivacy));
    EXPECT_EQ(setting->bAddFriendCheck(), 1);
    EXPECT_EQ(setting->bSearchPhoneCheck(), 1);
    EXPECT_EQ(setting->bTeacherPhoneShow(), 1);

    // A flip that cannot be sent, and one the server never answers, are said, and the switch
    // shows again what the record holds.
    flip(cell(privacy, 0, 1));
    // The test's timeline is moved just past the time allowed for a reply, so the timeout comes
    // without real waiting.
    m_timeline->advance(QEVReplyWait::kDefaultTimeoutMs + 100);
    settle();
    EXPECT_EQ(falen::test::shownNote(window()), QString::fromUtf8(QEVReplyWait::kTimeoutText));
    EXPECT_TRUE(switchOf(cell(privacy, 0, 1))->isChecked());
    m_standIn.peer()->abort();
    // The client learns of the broken connection only through its event loop. Flipping before that
    // would test the timeout again and not the unconnected case.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }));
    flip(cell(privacy, 0, 0));
    settle();
    EXPECT_EQ(falen::test::shownNote(window()), QString::fromUtf8(QEVReplyWait::kNotConnectedText));
    EXPECT_TRUE(switchOf(cell(privacy, 0, 0))->isChecked());
    // Three confirmed flips and the one that timed out; the flip made without a connection must
    // not reach the peer.
    EXPECT_EQ(requests(kPrivacy).size(), 4);
}

TEST_F(SettingScreensTest, TheNameEditorRefusesBadNamesAndNeverCutsACharacterInHalf)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setUserName(QStringLiteral("李明妈妈"));
    auto* editor = push(new QEVModifyNameViewController);
    QLineEdit* field = editor->textFieldCell()->textField();
    EXPECT_EQ(field->text(), QStringLiteral("李明妈妈"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请输入您的名字"));

    // Letters, digits, the underscore and Chinese characters pass; a space, an exclamation mark
    // and an emoji do not. The emoji is written as its four UTF-8 bytes.
    const struct {
        const char* name;
        const char* alert; // nullptr: sent
    } cases[] = {
        {"", "请输入您的名字"},
        {"Li Ming", "不支持特殊字符"},
        {"李明!", "不支持特殊字符"},
        {"李明\xF0\x9F\x98\x80", "不支持特殊字符"},
        {"Li_Ming2", nullptr},
        {"李明", nullptr},
    };
    int sent = 0;
    for (const auto& c : cases) {
        field->setText(QString::fromUtf8(c.name));
        QWidget* save = m_stack->navigationBar()->rightWidget();
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        settle();
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1) << c.name;
            EXPECT_EQ(alerts.first()->message(), QString::fromUtf8(c.alert));
            // The alert has to go before the next pass, which expects exactly one visible alert or
            // none.
            alerts.first()->dismissWithClickedButtonIndex(0);
            settle();
        } else {
            EXPECT_TRUE(alerts.isEmpty()) << c.name;
            ++sent;
        }
        // `sent` counts the accepted names so far, so a refused name must leave the number of
        // requests as it was. The bodies are not read here, only counted.
        EXPECT_EQ(receivedBytes(kUserInfoUpdate, sent).size(), sent) << c.name;
    }

    // Ten characters: an eleventh is refused; a paste keeps its first ten, and a pair of
    // surrogates across the limit goes whole.
    field->clear();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abcdefghij"));
    QTest::keyClicks(field, QStringLiteral("k"));
    EXPECT_EQ(field->text(), QStringLiteral("abcdefghij"));
    field->clear();
    // Fifteen characters, of which the last five are dropped.
    QGuiApplication::clipboard()->setText(QStringLiteral("一二三四五六七八九十甲乙丙丁戊"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("一二三四五六七八九十"));
    field->clear();
    // The emoji takes two UTF-16 units, so the text has eleven and a plain cut at ten would leave
    // half of the pair behind. The whole pair is dropped and nine digits remain.
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789\U0001F600"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("123456789"));

    // The confirmation stores the text in the field and closes the editor.
    field->setText(QStringLiteral("王芳"));
    // Taken before the confirmation, which deletes the editor; `editor` and `field` must not be
    // touched after it. The name stored is the one in the field at that moment, though the last
    // one sent was "李明".
    QPointer<QEVModifyNameViewController> alive = editor;
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyUserInfoUpdate2));
    m_animations->runPending();
    settle();
    EXPECT_EQ(setting->userName(), QStringLiteral("王芳"));
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SettingScreensTest, TeachingRowsKeepOnlyTheFieldsThatHoldText)
{
    QEVTeachInfo full{QStringLiteral("实验小学"), QStringLiteral("三年级一班"),
                      QStringLiteral("三年级一班、三年级二班、四年级一班、四年级二班、五年级三班"),
                      QStringLiteral("语文")};
    QEVTeachInfo subjectOnly;
    subjectOnly.subjectName = QStringLiteral("数学");
    using Rows = QList<QEVTeachInfoViewController::Row>;
    EXPECT_TRUE(QEVTeachInfoViewController::patchInfos({}).isEmpty());
    // An entry without any text still gives a list, only an empty one, whereas no entries give no
    // lists at all. This keeps the section number equal to the entry's place.
    EXPECT_EQ(QEVTeachInfoViewController::patchInfos({QEVTeachInfo{}}), QList<Rows>{Rows{}});
    EXPECT_EQ(QEVTeachInfoViewController::patchInfos({subjectOnly}),
              (QList<Rows>{Rows{{QStringLiteral("任教科目"), QStringLiteral("数学")}}}));
    const QList<Rows> all = QEVTeachInfoViewController::patchInfos({full, subjectOnly});
    ASSERT_EQ(all.size(), 2);
    QStringList titles;
    for (const auto& row : all.first())
        titles << row.first;
    // The rows do not follow the order of the fields in QEVTeachInfo: the subject comes before the
    // classes taught, so the long class list is row 3.
    EXPECT_EQ(titles, (QStringList{"任教学校", "任班主任", "任教科目", "任课班级"}));

    QEVSetting::sharedSetting()->setTeachInfos({full, QEVTeachInfo{}, subjectOnly});
    auto* teaching = push(new QEVTeachInfoViewController);
    // The empty entry in the middle keeps its section with no rows, and so the subject-only entry
    // is section 2 and not 1.
    EXPECT_EQ(teaching->table()->numberOfSections(), 3);
    EXPECT_EQ(teaching->table()->numberOfRowsInSection(1), 0);
    EXPECT_EQ(labelsOf(cell(teaching, 2, 0)), (QStringList{"任教科目", "数学"}));
    // The long list of classes wraps and makes its row taller than a one-line row.
    EXPECT_GT(teaching->table()->rectForRowAtIndexPath({0, 3}).height(),
              teaching->table()->rectForRowAtIndexPath({0, 2}).height());
    // Later changes of the record show only on a new screen.
    QEVSetting::sharedSetting()->setTeachInfos({});
    teaching->table()->reloadData();
    EXPECT_EQ(teaching->table()->numberOfSections(), 3);
    shoot(QStringLiteral("settings-teaching.png"));
}

TEST_F(SettingScreensTest, AboutShowsTheIconTheVersionAndTheBundledPageWithoutAToken)
{
    auto* about = push(new QEVAboutViewController);
    EXPECT_EQ(labelsOf(cell(about, 0, 0)), (QStringList{"版本", QStringLiteral(FALEN_VERSION)}));
    EXPECT_EQ(QEVAboutViewController::versionText(), QEVAppDelegate::runningVersion());
    QWidget* header = about->table()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 100);
    auto* icon = header->findChild<QLabel*>(QStringLiteral("aboutIcon"));
    auto* edition = header->findChild<QLabel*>(QStringLiteral("aboutEdition"));
    ASSERT_TRUE(icon && edition);
    // Integer division puts the left edge at 162 in the 375 wide window. The icon ends at 25 + 50
    // = 75, where the edition label starts, and the label ends at 95, within the header's 100.
    EXPECT_EQ(icon->geometry(), QRect((375 - 50) / 2, 25, 50, 50));
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(edition->text(), QStringLiteral("家长版"));
    EXPECT_EQ(edition->geometry(), QRect((375 - 50) / 2, 75, 50, 20));
    shoot(QStringLiteral("settings-about.png"));

    tapRow(about, 0, 1);
    auto* page = qobject_cast<QEVWebViewController*>(top());
    ASSERT_NE(page, nullptr);
    // Comparing the whole address shows that nothing was added to it, unlike the password page.
    // The check below names the same resource in its file form, ":/", to show that it is really
    // bundled.
    EXPECT_EQ(page->request().url, QUrl(QStringLiteral("qrc:/web/ParentAbout.html")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/web/ParentAbout.html")));
}

TEST_F(SettingScreensTest, TheProfileEditorShowsTheRecordAndLeadsToItsEditors)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setUserName(QStringLiteral("李明妈妈"));
    setting->setSignature(QStringLiteral("陪伴是最长情的告白"));
    setting->setVNet(true);
    auto* profile = push(new QEVUserInfoViewController);
    EXPECT_EQ(profile->title(), QStringLiteral("我的信息"));
    EXPECT_EQ(profile->table()->rectForRowAtIndexPath({0, 0}).height(), 80);
    auto* nameRow = qobject_cast<QEVSettingTitleContentVNetCell*>(cell(profile, 0, 1));
    ASSERT_NE(nameRow, nullptr);
    EXPECT_EQ(nameRow->contentLabel()->text(), QStringLiteral("李明妈妈"));
    // isHidden() tells only whether the view itself was hidden, whatever the state of the widgets
    // around it.
    EXPECT_FALSE(nameRow->vNetImageView()->isHidden());
    EXPECT_EQ(titleOf(cell(profile, 1, 0)), QStringLiteral("教学信息"));
    EXPECT_EQ(labelsOf(cell(profile, 2, 0)),
              (QStringList{"个性签名", "陪伴是最长情的告白"}));
    shoot(QStringLiteral("settings-profile.png"));

    // A changed field shows at once.
    setting->setUserName(QStringLiteral("王芳"));
    settle();
    // The cell is looked up again because the change may have rebuilt the row. No reload is asked
    // for, so the screen must follow the record by itself.
    EXPECT_EQ(valueOf(cell(profile, 0, 1)), QStringLiteral("王芳"));

    const struct {
        int section;
        int row;
        const char* title;
    } editors[] = {{0, 1, "修改姓名"}, {1, 0, "教学信息"}, {2, 0, "成长宣言"}};
    for (const auto& editor : editors) {
        tapRow(profile, editor.section, editor.row);
        EXPECT_EQ(top()->title(), QString::fromUtf8(editor.title));
        tapBack();
        ASSERT_EQ(top(), profile);
    }
}

TEST_F(SettingScreensTest, TheProfileAvatarTakesTheServersAddressOnlyForItsOwnChange)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    // An account without an avatar is the starting point; the count of announcements at the end
    // depends on it.
    setting->setAvatarURL(QString());
    auto* profile = push(new QEVUserInfoViewController);
    int announced = 0;
    // Ends the connection when the test returns. Declared after `announced`, it is destroyed
    // first, so the lambda can never write to a counter that is gone.
    QObject context;
    QObject::connect(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted,
                     &context, [&](const QString& name, const QVariant&) {
                         announced += name == QLatin1String(QEVNotifyUserInfoHasUpdated);
                     });
    const auto confirm = [](const QString& address) {
        auto reply = std::make_shared<QEVUserInfoUpdateNewProtocol>();
        reply->type = 1;
        reply->avatarURL = address;
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVNotifyUserInfoUpdate1), reply);
    };
    // A confirmation of someone else's change is not this screen's.
    confirm(QStringLiteral("http://img.example/other.webp"));
    EXPECT_EQ(setting->avatarURL(), QString());

    // Without a camera the sheet offers the album only.
    m_platform->camera->available = false;
    tapRow(profile, 0, 0);
    const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->title(), QStringLiteral("修改头像"));
    EXPECT_EQ(sheets.first()->buttonTitles(), (QStringList{"手机相册", "取消"}));
    EXPECT_EQ(sheets.first()->tag(), QEVAvatarChanger::kSheetAlbumOnly);
    // Closes the sheet without choosing, since the pictures below are handed straight to the
    // avatar changer.
    sheets.first()->dismissWithClickedButtonIndex(sheets.first()->cancelButtonIndex());
    m_animations->runPending();
    settle();

    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (const char* address : {"http://img.example/a.webp#s", "http://img.example/b.webp#s"}) {
        const int before = int(requests(kUserInfoUpdate).size());
        profile->avatarChanger()->sendAvatar(picture);
        // Both must hold before the confirmation is posted: exactly one new request has reached
        // the peer, and the changer has a name for its picture.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return requests(kUserInfoUpdate).size() == before + 1
                && !profile->avatarChanger()->imageName().isEmpty();
        }));
        QEVMessagePacket body = requests(kUserInfoUpdate).last();
        EXPECT_EQ(body.readByte(), 1);
        EXPECT_EQ(body.readUTF8String(), QStringLiteral("webp"));
        confirm(QString::fromLatin1(address));
        EXPECT_EQ(setting->avatarURL(), QString::fromLatin1(address));
    }
    // Only the first avatar of the account is announced.
    EXPECT_EQ(announced, 1);
}

TEST_F(SettingScreensTest, SexAndBirthdayAreStoredOnlyWhenThisScreenSentThem)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setSex(1);
    const QDateTime birthday(QDate(1985, 6, 1), QTime(0, 0));
    setting->setBirthday(birthday);
    auto* profile = push(new QEVUserInfoViewController);
    // Confirmations of changes sent elsewhere leave the record alone.
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyUserInfoUpdate3));
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyUserInfoUpdate4));
    EXPECT_EQ(setting->sex(), 1);
    EXPECT_EQ(setting->birthday(), birthday);

    profile->goModifySex();
    QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->title(), QStringLiteral("选择性别"));
    EXPECT_EQ(sheets.first()->buttonTitles(), (QStringList{"男", "女", "取消"}));
    // Button 1 is "女", and the value sent for it is 2, as the buttons count from 0 and the stored
    // values from 1.
    QTest::mouseClick(sheets.first()->buttonAt(1), Qt::LeftButton);
    m_animations->runPending();
    settle();
    QList<QEVMessagePacket> sent = requests(kUserInfoUpdate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(sent = requests(kUserInfoUpdate)).isEmpty(); }));
    // Both reads work on the same body in the list, so the second takes the byte after the type.
    EXPECT_EQ(sent.last().readByte(), 4);
    EXPECT_EQ(sent.last().readByte(), 2);
    // Sending alone changes nothing; the record moves only with the confirmation, which is
    // accepted now because this screen has a change under way.
    EXPECT_EQ(setting->sex(), 1);
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyUserInfoUpdate4));
    EXPECT_EQ(setting->sex(), 2);

    profile->goModifyBrithday();
    auto* sheet = window()->findChild<QEVDatePickerSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->date().date(), birthday.date());
    // No day after today.
    sheet->setDate(QEVClock::now().addDays(30));
    EXPECT_LE(sheet->date().date(), QEVClock::now().date());
    sheet->setDate(QDateTime(QDate(1986, 2, 3), QTime(0, 0)));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    m_animations->runPending();
    settle();
    // The request for the sex is still in the list, so the birthday makes two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests(kUserInfoUpdate).size() == 2; }));
    QEVMessagePacket body = requests(kUserInfoUpdate).last();
    EXPECT_EQ(body.readByte(), 3);
    EXPECT_EQ(body.readUTF8String(), QStringLiteral("1986-02-03"));
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyUserInfoUpdate3));
    EXPECT_EQ(setting->birthday().date(), QDate(1986, 2, 3));
}
