// The course table: its reading rule and date helpers, and the screen as the shortcut bar opens
// it in the running client against the local service.
#include "app/AppTestSupport.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVParentClassInfo.h"
#include "model/QEVReplyWait.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVSelectGroupPopViewCell.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVShortcutItemView.h"
#include "screens/tips/QEVCourseTableRules.h"
#include "screens/tips/QEVCourseTableViewController.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/XButton.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using falen::devserver::test::RawClient;
using falen::devserver::test::loginRequest;
using falen::test::AppTest;
using falen::test::flushDeletes;
namespace Rules = QEVCourseTableRules;

namespace {

// The account the client signs in with belongs to both classes of the demo school.
constexpr qint64 kAccount = 2001;
constexpr qint64 kFirstClass = 101;
constexpr qint64 kSecondClass = 102;
const QDateTime kSunday(QDate(2016, 3, 6), QTime(9, 30));
const QDateTime kMonday(QDate(2016, 3, 7), QTime(9, 30));

// A 7 x 9 table whose names say their place: "d3l5" is lesson 5 of day 3.
QString namedTable(const QString& prefix = QString()) {
    QJsonArray days;
    for (int d = 0; d < 7; ++d) {
        QJsonArray lessons;
        for (int l = 0; l < 9; ++l)
            lessons.append(QStringLiteral("%1d%2l%3").arg(prefix).arg(d).arg(l));
        days.append(lessons);
    }
    return QString::fromUtf8(QJsonDocument(days).toJson(QJsonDocument::Compact));
}

TEST(QEVCourseTableRulesTest, TheReadingRule) {
    const QString sixDays = QStringLiteral("[[],[],[],[],[],[]]");
    QJsonArray eightLessons = QJsonDocument::fromJson(namedTable().toUtf8()).array();
    QJsonArray day = eightLessons.at(3).toArray();
    day.removeLast();
    eightLessons.replace(3, day);
    QJsonArray withNumber = QJsonDocument::fromJson(namedTable().toUtf8()).array();
    QJsonArray monday = withNumber.at(0).toArray();
    monday.replace(2, 42);
    withNumber.replace(0, monday);
    enum Result { Ignored, Blank, Filled };
    const struct {
        QString text;
        Result result;
    } cases[] = {
        {namedTable(), Filled},
        {sixDays, Ignored},
        {QString::fromUtf8(QJsonDocument(eightLessons).toJson()), Ignored},
        {QStringLiteral("{\"a\":1}"), Ignored},
        {QStringLiteral("[]"), Blank},
        {QStringLiteral("{}"), Blank},
        {QStringLiteral("课程表"), Blank},
        {QString(), Blank},
        {QString::fromUtf8(QJsonDocument(withNumber).toJson()), Filled},
    };
    for (const auto& c : cases) {
        const std::optional<QEVCourseTable> table = Rules::read(c.text);
        ASSERT_EQ(table.has_value(), c.result != Ignored) << qPrintable(c.text);
        if (c.result == Blank) {
            EXPECT_TRUE(table->isEmpty());
        }
        if (c.result == Filled) {
            ASSERT_EQ(table->size(), 7);
            EXPECT_EQ(Rules::lessonName(*table, 7, 8), QStringLiteral("d6l8"));
        }
    }
    // A number where a name belongs shows empty.
    const auto numbered = Rules::read(QString::fromUtf8(QJsonDocument(withNumber).toJson()));
    EXPECT_EQ(Rules::lessonName(*numbered, 1, 2), QString());
    EXPECT_EQ(Rules::lessonName(*numbered, 1, 3), QStringLiteral("d0l3"));
    // What is written reads back as it was.
    EXPECT_EQ(Rules::read(Rules::write(*Rules::read(namedTable()))), Rules::read(namedTable()));
    EXPECT_TRUE(Rules::write(Rules::emptyTable()).contains(QLatin1Char('\n')));
}

TEST(QEVCourseTableRulesTest, DaysDateLineAndLessonTitles) {
    EXPECT_EQ(Rules::dayOfDate(kSunday.date()), 7);
    EXPECT_EQ(Rules::dayOfDate(kMonday.date()), 1);
    EXPECT_EQ(Rules::dateLine(kSunday.date()), QStringLiteral("今天是2016年3月6日 星期日"));
    EXPECT_EQ(Rules::dateLine(QDate(2016, 12, 31)), QStringLiteral("今天是2016年12月31日 星期六"));
    EXPECT_EQ(Rules::lessonTitle(0), QStringLiteral("第一节课"));
    EXPECT_EQ(Rules::lessonTitle(8), QStringLiteral("第九节课"));
}

class CourseTableTest : public AppTest {
protected:
    void TearDown() override {
        QEVClock::setNowForTesting(std::nullopt);
        AppTest::TearDown();
        m_server.reset();
    }

    //! The service with these faults; a table of names for the first class, none for the second.
    //! Its start-up advert is off: it would lie over what the finger goes to.
    void startServer(const QStringList& args = {}) {
        const QString fixture = falen::test::fixtureWithAdvertOff(
            m_root.path(), QStringLiteral("no-advert.json"), falen::test::schoolFixturePath());
        ASSERT_FALSE(fixture.isEmpty());
        m_server = std::make_unique<falen::test::DevServer>(
            QStringList{QStringLiteral("--fixture"), fixture} + args);
        ASSERT_TRUE(m_server->isRunning()) << qPrintable(m_server->output());
        m_server->configureClient();
    }

    //! A table stored on the service by a teacher of the class, as its own client would.
    void storeTable(qint64 classId, const QString& text) {
        RawClient teacher(m_server->tcpPort());
        teacher.send(loginRequest(kAccount, QStringLiteral("teacher2001"), QStringLiteral("T")));
        ASSERT_TRUE(nextOf(teacher, 0x1102));
        QEVCourseTableUpdateProtocol update;
        update.classID = classId;
        update.courseTable = text;
        QEVMessagePacket packet = RawClient::request(0x1129);
        update.clientPackImpl(packet);
        teacher.send(packet);
        ASSERT_TRUE(nextOf(teacher, 0x1130));
    }
    static bool nextOf(RawClient& client, qint16 command) {
        for (int i = 0; i < 30; ++i) {
            std::optional<QEVMessagePacket> packet = client.next();
            if (!packet)
                return false;
            if (packet->readShort() == command)
                return packet->readShort() == 0;
        }
        return false;
    }

    //! The client starts signed in, with these classes of the child stored, at `now`.
    void launchSignedIn(const QList<QEVParentClassInfo>& classes, const QDateTime& now) {
        QEVClock::setNowForTesting(now);
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting* setting = QEVSetting::sharedSetting();
        QEVSetting::ActivationData activation;
        activation.userId = kAccount;
        activation.userName = QStringLiteral("李明妈妈");
        activation.role = 2;
        setting->activeNotify(activation);
        setting->setPhoneNumber(QStringLiteral("13800000001"));
        setting->setPassword(QStringLiteral("teacher2001"));
        setting->loginSucess();
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertParentInfos(classes));
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        // The same version as last time: nothing stored is wiped.
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        launch();
        ASSERT_TRUE(m_delegate->isMainPageRoot());
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); }, 10000));
    }

    QEVNavigationViewController* firstTab() const {
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        return shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                     : nullptr;
    }

    //! Taps the shortcut bar's course-table item and waits for the first answer.
    QEVCourseTableViewController* openFromTheShortcutBar(bool waitForTable = true) {
        QEVNavigationViewController* nav = firstTab();
        auto* list = nav ? qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0))
                         : nullptr;
        if (!list)
            return nullptr;
        QSignalSpy answers(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed);
        QTest::mouseClick(list->shortcutBarView()->items().at(3)->button(), Qt::LeftButton);
        QCoreApplication::processEvents();
        flushDeletes();
        auto* screen = qobject_cast<QEVCourseTableViewController*>(nav->topViewController());
        if (screen && waitForTable) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return answers.contains({qint16(0x1128)}); }, 5000));
        }
        return screen;
    }

    //! The nine lessons as the rows show them, the last ones scrolled into view.
    static QStringList shownLessons(QEVCourseTableViewController* screen) {
        QEVTableView* table = screen->table();
        QStringList names;
        for (int row = 0; row < 9; ++row) {
            if (row == 6)
                table->setContentOffset(QPointF(0, table->maxOffsetY()));
            QEVTableViewCell* cell = table->cellForRowAtIndexPath({0, row});
            names << (cell ? cell->detailTextLabel()->text() : QStringLiteral("?"));
        }
        table->setContentOffset(QPointF(0, 0));
        return names;
    }
    static QStringList lessonsOf(const QString& prefix, int day) {
        QStringList names;
        for (int l = 0; l < 9; ++l)
            names << QStringLiteral("%1d%2l%3").arg(prefix).arg(day).arg(l);
        return names;
    }
    static QString chosenDay(QEVCourseTableViewController* screen) {
        for (int tag = 1; tag <= 7; ++tag) {
            if (screen->dayButton(tag)->styleSheet().contains(QStringLiteral("53,142,255")))
                return screen->dayButton(tag)->text();
        }
        return QString();
    }
    QWidget* rightButton() const { return firstTab()->navigationBar()->rightWidget(); }
    //! A finger opens the pop-down and taps the row of the class, each once what moves came
    //! to rest.
    void chooseClass(QEVCourseTableViewController* screen, int row) {
        QEVSelectGroupPopViewController* pop = openClasses(screen);
        EXPECT_TRUE(pop->isOpen());
        falen::test::WindowPointer finger(rightButton());
        finger.tap(finger.pointOf(
            pop->table(), QPoint(40, row * QEVSelectGroupPopViewController::kRowHeight + 20)));
        QCoreApplication::processEvents();
    }
    //! A finger opens the pop-down, once what moves came to rest; the pop-down, come to rest.
    QEVSelectGroupPopViewController* openClasses(QEVCourseTableViewController* screen) {
        m_animations->runPending();
        falen::test::WindowPointer finger(rightButton());
        finger.tap(finger.pointOf(rightButton()));
        m_animations->runPending();
        return screen->selectPopViewController();
    }
    static bool waiting(QEVCourseTableViewController* screen) {
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        return hud && hud->isVisible() && hud->mode() != QEVProgressHUD::Mode::Note;
    }

    const QList<QEVParentClassInfo> twoClasses = {{QStringLiteral("一年级(1)班"), kFirstClass},
                                                   {QStringLiteral("一年级(2)班"), kSecondClass}};
    std::unique_ptr<falen::test::DevServer> m_server;
};

} // namespace

TEST_F(CourseTableTest, OpensOnTodayAndDayButtonsAskNothing) {
    startServer();
    storeTable(kFirstClass, namedTable());
    for (const QDateTime& now : {kSunday, kMonday}) {
        launchSignedIn(twoClasses, now);
        QEVCourseTableViewController* screen = openFromTheShortcutBar();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->title(), QStringLiteral("课程表"));
        EXPECT_EQ(screen->dateLabel()->text(), Rules::dateLine(now.date()));
        const bool sunday = now == kSunday;
        EXPECT_EQ(chosenDay(screen), sunday ? QStringLiteral("日") : QStringLiteral("一"));
        EXPECT_EQ(shownLessons(screen), lessonsOf(QString(), sunday ? 6 : 0));
        EXPECT_EQ(screen->table()->cellForRowAtIndexPath({0, 0})->textLabel()->text(),
                  QStringLiteral("第一节课"));
        EXPECT_EQ(screen->currentClassId(), kFirstClass);
        EXPECT_FALSE(waiting(screen)); // the first search goes out without the HUD
        ASSERT_NE(rightButton(), nullptr);
        EXPECT_EQ(screen->navigationRightItem()->title(), QStringLiteral("一年级(1)班"));

        // "三" shows Wednesday from what is held; nothing is asked.
        QSignalSpy answers(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed);
        QTest::mouseClick(screen->dayButton(3), Qt::LeftButton);
        EXPECT_EQ(chosenDay(screen), QStringLiteral("三"));
        EXPECT_EQ(shownLessons(screen), lessonsOf(QString(), 2));
        QTest::qWait(300);
        EXPECT_FALSE(answers.contains({qint16(0x1128)}));
        // Selecting a lesson does nothing.
        QTest::mouseClick(screen->table(), Qt::LeftButton, {}, QPoint(100, 100 + 35));
        EXPECT_EQ(firstTab()->topViewController(), screen);
        if (sunday)
            screen->grab().save(falen::test::screenshotDirectory() + "/course-table.png");
    }
}

// The second class's table cannot be read (six days): it shows empty with a word, never the
// first class's lessons under the second class's name; the first class's comes back whole.
TEST_F(CourseTableTest, AClassWhoseReplyCannotBeReadShowsNoneOfTheOtherClasssLessons) {
    // Slowed, so the wait and what shows under it can be seen before the answer.
    startServer({QStringLiteral("--delay-ms"), QStringLiteral("300")});
    storeTable(kFirstClass, namedTable());
    storeTable(kSecondClass, QStringLiteral("[[\"语文\"],[],[],[],[],[]]"));
    launchSignedIn(twoClasses, kMonday);
    QEVCourseTableViewController* screen = openFromTheShortcutBar();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shownLessons(screen), lessonsOf(QString(), 0));
    EXPECT_TRUE(screen->noteText().isEmpty());
    // The account's other sign-in (the teacher's client stored the tables) is told in an alert,
    // which the finger closes first.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 5000));
    QWidget* close = QEVAlertView::visibleAlerts().constFirst()->buttonAt(0);
    falen::test::WindowPointer(close).tap(close);
    m_animations->runPending();
    falen::test::flushDeletes();

    QSignalSpy answers(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed);
    chooseClass(screen, 1);
    EXPECT_FALSE(screen->selectPopViewController()->isOpen());
    EXPECT_EQ(screen->navigationRightItem()->title(), QStringLiteral("一年级(2)班"));
    EXPECT_EQ(screen->currentClassId(), kSecondClass);
    EXPECT_TRUE(waiting(screen));
    // While it is asked for, the class shows no lessons of the other.
    EXPECT_EQ(shownLessons(screen), QStringList(9, QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.contains({qint16(0x1128)}); }, 5000));
    EXPECT_FALSE(waiting(screen));
    const QString unreadable = QString::fromUtf8(QEVCourseTableViewController::kUnreadableText);
    EXPECT_EQ(falen::test::shownNote(screen), unreadable);
    EXPECT_EQ(screen->noteText(), unreadable);
    for (const int day : {1, 5}) {
        falen::test::WindowPointer(screen->dayButton(day)).tap(screen->dayButton(day));
        EXPECT_EQ(shownLessons(screen), QStringList(9, QString())) << day;
    }
    screen->grab().save(falen::test::screenshotDirectory() + "/course-table-unreadable.png");

    answers.clear();
    chooseClass(screen, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.contains({qint16(0x1128)}); }, 5000));
    EXPECT_EQ(shownLessons(screen), lessonsOf(QString(), 4));
    EXPECT_TRUE(screen->noteText().isEmpty());
}

// A class name too long for the bar is cut on the right-hand button, and the title stays whole;
// in the pop-down it is cut with "…" inside the list, which stays at the window's right edge when
// the window narrows.
TEST_F(CourseTableTest, ALongClassNameLeavesTheTitleReadable) {
    startServer();
    const QString longName = QStringLiteral("一年级(1)班书法与国画兴趣提高小组");
    launchSignedIn({{longName, kFirstClass}, {QStringLiteral("一年级(2)班"), kSecondClass}},
                   kMonday);
    QEVCourseTableViewController* screen = openFromTheShortcutBar(false);
    ASSERT_NE(screen, nullptr);
    QEVNavigationBar* bar = firstTab()->navigationBar();
    EXPECT_EQ(bar->shownTitle(), QStringLiteral("课程表"));
    const QString shown = screen->navigationRightItem()->title();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << qPrintable(shown);
    EXPECT_TRUE(longName.startsWith(shown.chopped(1)));
    // A short name is shown whole.
    chooseClass(screen, 1);
    EXPECT_EQ(screen->navigationRightItem()->title(), QStringLiteral("一年级(2)班"));
    EXPECT_EQ(bar->shownTitle(), QStringLiteral("课程表"));

    QEVSelectGroupPopViewController* pop = openClasses(screen);
    ASSERT_TRUE(pop->isOpen());
    for (const int width : {window()->width(), 320}) {
        SCOPED_TRACE(width);
        window()->resize(width, window()->height());
        QCoreApplication::processEvents();
        QEVTableView* list = pop->table();
        EXPECT_EQ(list->mapTo(window(), QPoint(list->width(), 0)).x(), width);
        auto* row = qobject_cast<QEVSelectGroupPopViewCell*>(list->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(row, nullptr);
        auto* name = qobject_cast<QEVTailLabel*>(row->nameLabel());
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), longName);
        EXPECT_TRUE(name->shownText().endsWith(QStringLiteral("…"))) << qPrintable(name->shownText());
        EXPECT_LE(name->mapTo(window(), QPoint(name->width(), 0)).x(), width);
    }
}

TEST_F(CourseTableTest, QuickSwitchesShowTheClassChosenLast) {
    startServer({QStringLiteral("--delay-ms"), QStringLiteral("600")});
    storeTable(kFirstClass, namedTable(QStringLiteral("a")));
    storeTable(kSecondClass, namedTable(QStringLiteral("b")));
    launchSignedIn(twoClasses, kMonday);
    QEVCourseTableViewController* screen = openFromTheShortcutBar();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shownLessons(screen), lessonsOf(QStringLiteral("a"), 0));

    // What the screen holds as each answer is taken.
    QList<QStringList> heldAtAnswers;
    QList<bool> waitingAtAnswers;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed, screen,
            [&](qint16 command) {
                if (command != 0x1128)
                    return;
                heldAtAnswers << screen->courses().value(0);
                waitingAtAnswers << waiting(screen);
            });
    chooseClass(screen, 1);
    chooseClass(screen, 0);
    ASSERT_TRUE(heldAtAnswers.isEmpty()) << "both switches must come before the answers";
    EXPECT_EQ(screen->navigationRightItem()->title(), QStringLiteral("一年级(1)班"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldAtAnswers.size() == 2; }, 5000));
    // The second class's late answer never shows under the first class's name, nor ends the
    // wait for the first class's own answer; until that comes the class shows no lessons.
    const QStringList first = lessonsOf(QStringLiteral("a"), 0);
    EXPECT_EQ(heldAtAnswers, (QList<QStringList>{QStringList(9, QString()), first}));
    EXPECT_EQ(waitingAtAnswers, (QList<bool>{true, false}));
    EXPECT_EQ(shownLessons(screen), first);
    // The slowed service's note of the account's other sign-in (the teacher's own client stored
    // the tables) comes last; the screens rest under it.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 5000));
}

TEST_F(CourseTableTest, ARefusalShowsTheServersText) {
    startServer({QStringLiteral("--refuse"), QStringLiteral("0x1127:0x1128:1:课程表暂不可用")});
    launchSignedIn(twoClasses, kMonday);
    QEVCourseTableViewController* screen = openFromTheShortcutBar(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::shownNote(screen) == QStringLiteral("课程表暂不可用"); }, 5000));
    EXPECT_EQ(shownLessons(screen), QStringList(9, QString()));
}

TEST_F(CourseTableTest, WithoutClassesThereIsNoButtonAndClassZeroIsAskedFor) {
    startServer();
    launchSignedIn({}, kMonday);
    QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    QEVCourseTableViewController* screen = openFromTheShortcutBar(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentClassId(), 0);
    EXPECT_EQ(screen->navigationRightItem(), nullptr);
    EXPECT_EQ(rightButton(), nullptr);
    // The service knows no class 0 and says so.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& post : posted) {
                if (post.at(0).toString() == QLatin1String(QEVNotifyCourseTableSearchNotify))
                    return post.at(1).typeId() == QMetaType::QString;
            }
            return false;
        },
        5000));
    EXPECT_FALSE(falen::test::shownNote(screen).isEmpty());
}

TEST_F(CourseTableTest, TheEditPopUpSavesTheWholeTable) {
    startServer();
    launchSignedIn(twoClasses, kMonday);
    QEVCourseTableViewController* screen = openFromTheShortcutBar();
    ASSERT_NE(screen, nullptr);
    // The first class holds the fixture's table; the second none ("[]"), which blanks every
    // lesson, so its edit starts from an empty week.
    ASSERT_EQ(screen->courses().size(), 7);
    QSignalSpy answers(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed);
    chooseClass(screen, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.contains({qint16(0x1128)}); }, 5000));
    ASSERT_TRUE(screen->courses().isEmpty());
    EXPECT_EQ(shownLessons(screen), QStringList(9, QString()));

    // Cancel changes nothing; confirm renames the lesson and sends the table.
    screen->showPopViewIndexPath({0, 2});
    EXPECT_TRUE(screen->popBgView()->isVisible());
    screen->modifyCourse(QEVCourseTableViewController::kCancelTag);
    EXPECT_FALSE(screen->popBgView()->isVisible());
    screen->showPopViewIndexPath({0, 2});
    EXPECT_TRUE(screen->modifyCourseTextField()->text().isEmpty());
    falen::test::typeText(screen->modifyCourseTextField(), QStringLiteral("书法"));
    answers.clear();
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(screen->popBgView()->isVisible());
    EXPECT_EQ(shownLessons(screen).at(2), QStringLiteral("书法"));
    // Accepted, the screen shows the service's copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.contains({qint16(0x1128)}); }, 5000));
    QStringList monday(9, QString());
    monday[2] = QStringLiteral("书法");
    EXPECT_EQ(shownLessons(screen), monday);
    const std::optional<QString> stored = m_server->stateValue(
        "SELECT json FROM course_tables WHERE class_id = ?", kSecondClass);
    ASSERT_TRUE(stored);
    const std::optional<QEVCourseTable> saved = Rules::read(*stored);
    ASSERT_TRUE(saved && saved->size() == 7);
    EXPECT_EQ(Rules::lessonName(*saved, 1, 2), QStringLiteral("书法"));
    EXPECT_EQ(Rules::lessonName(*saved, 2, 2), QString());
}

// An edit the service refuses, or that cannot go, is said, and the lessons show again as the
// service holds them.
TEST_F(CourseTableTest, AnEditThatIsNotSavedShowsTheServicesLessonsAgain) {
    startServer({QStringLiteral("--refuse"), QStringLiteral("0x1129:0x1130:1:课程表不能修改")});
    launchSignedIn(twoClasses, kMonday);
    QEVCourseTableViewController* screen = openFromTheShortcutBar();
    ASSERT_NE(screen, nullptr);
    const QStringList held = shownLessons(screen);
    const auto rename = [&](const QString& name) {
        screen->showPopViewIndexPath({0, 2});
        falen::test::typeText(screen->modifyCourseTextField(), name);
        QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    };

    rename(QStringLiteral("书法"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::shownNote(screen) == QStringLiteral("课程表不能修改"); }, 5000));
    EXPECT_EQ(shownLessons(screen), held);

    m_server->stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }));
    rename(QStringLiteral("围棋"));
    EXPECT_EQ(falen::test::shownNote(screen), QString::fromUtf8(QEVReplyWait::kNotConnectedText));
    EXPECT_EQ(shownLessons(screen), held);
}
