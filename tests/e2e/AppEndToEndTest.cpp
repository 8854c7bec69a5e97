// The client's start screens against the local service: sign-in over HTTP with the demo parent,
// the service's refusal text, and the connection that the accepted sign-in opens.
#include "EndToEndTest.h"
#include "MessageLinks.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVForum.h"
#include "foundation/Utils.h"
#include "entity/QEVMessage.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVConversationListBuilder.h"
#include "model/models/QEVTipsModel.h"
#include "screens/app/QEVAlertLoginView.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/app/QEVSyncUserDataViewController.h"
#include "screens/app/QEVVisitorMessageViewController.h"
#include "screens/contacts/QEVApplyHistoryCell.h"
#include "screens/contacts/QEVApplyHistoryViewController.h"
#include "screens/contacts/QEVContactAliasModifyController.h"
#include "screens/contacts/QEVContactDetailCell.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVContactTitleRedNotifyCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/contacts/QEVMessagePopViewController.h"
#include "screens/master/QEVMasterMessageListViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/master/QEVMasterReceivedMsgCell.h"
#include "screens/media/ImagePickerTestSupport.h"
#include "screens/message/ChatRowTestSupport.h"
#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/message/QEVVoiceView.h"
#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVShortcutItemView.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/tips/QEVHomeWorkCell.h"
#include "screens/tips/QEVHomeWorkViewController.h"
#include "screens/tips/QEVPerformanceViewController.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVMessageTimeLabel.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTableView.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioRecorder.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"
#include "voice/FLRecordingAudioOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>

#include <cmath>

#include <sys/stat.h>

using falen::devserver::test::mediaRequest;
using falen::test::EndToEndTest;
using falen::test::WindowPointer;
using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace {

using falen::test::DemoAccount;
using falen::test::demoAccount;

class AppEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startServer());
        m_account = demoAccount();
        ASSERT_FALSE(m_account.phone.isEmpty());
    }
    void signIn(const QString& password)
    {
        QEVLoginViewController* screen = signInScreen();
        ASSERT_NE(screen, nullptr);
        screen->mobileTextField()->clear();
        screen->passwordTextField()->clear();
        QTest::keyClicks(screen->mobileTextField(), m_account.phone);
        QTest::keyClicks(screen->passwordTextField(), password);
        tap(screen->loginButton());
    }

    //! Signs the demo parent in on the sign-in screen and waits for the main shell.
    bool signInToMainShell()
    {
        signIn(m_account.password);
        return QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, 20000);
    }

    //! The photo library holds one album, "相机胶卷", of one 320 × 240 photo: its path, or
    //! nothing when it could not be written.
    QString albumOfOnePhoto()
    {
        const QString library = m_root.filePath(QStringLiteral("pictures"));
        const QString park = library + QStringLiteral("/park.jpg");
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(60, 140, 90));
        if (!QDir().mkpath(library) || !photo.save(park))
            return {};
        m_platform->photoLibrary->root = library;
        m_platform->photoLibrary->albumList = {{QStringLiteral("相机胶卷"), library, {park}}};
        QEVImagePickerManager::resetForTesting();
        return park;
    }

    //! Sends `sent` class notices from the class teacher, then pages the notice list to its end
    //! with the finger and expects each notice listed once.
    void expectNoticesReachedAcrossPages(int sent);

    //! The service restarted on the small school, for tests that count its people.
    void useSmallSchool()
    {
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::schoolFixturePath()));
    }

    //! Starts the client and signs the demo parent in on the sign-in screen: the 校园 tab's
    //! conversation list once the main shell shows, else null.
    QEVMessageViewController* signedInConversationList();

    //! Waits for today's newest conversation to be the one with `person`, taps its row and
    //! returns the chat that opens (nullptr when none does).
    QEVChatViewController* openTodaysChatWith(QEVMessageViewController* list, qint64 person);

    //! The other parent 3002, signed in on `other`, greets the client; waits for that
    //! conversation to top today's list, taps it and returns the chat once its newest row is
    //! the greeting (nullptr when it does not come).
    QEVChatViewController* openChatAfterGreeting(QEVMessageViewController* list,
                                                 falen::devserver::test::RawClient& other);

    //! Waits until the conversation with `person` holds a message reading `last`, starts the
    //! client again and opens that conversation from the list (nullptr when it does not open).
    //! The new start holds only the newest messages in memory; the rest wait in the store.
    QEVChatViewController* reopenChatAfter(qint64 person, const QString& last);

    //! Waits until the running client has handled a reply or push of this command.
    //! Runs `action` (the taps that lead to the request), then waits for the client to handle
    //! the reply `command`. Replies are heard from before the action: a quick one may be
    //! handled while the taps still run.
    bool waitForReply(qint16 command, const std::function<void()>& action = {})
    {
        QList<qint16> replies;
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 handled) { replies << handled; });
        if (action)
            action();
        return QTest::qWaitFor([&] { return replies.contains(command); }, 10000);
    }

    DemoAccount m_account;
};

constexpr qint64 kParent = 3001;
constexpr qint64 kTeacher = 2001;

// The conversations with one contact as the store holds them.
int storedConversationsWith(qint64 contactId)
{
    const QEVSQLiteResult topics = QEVSQLiteHandler::handler().queryAllTopic();
    int count = 0;
    for (int i = 0; i < topics.size(); ++i) {
        count += topics.int64(i, QStringLiteral("topic_receiver_id")) == contactId
            && topics.int64(i, QStringLiteral("topic_receiver_type")) == TopicReceiverType::Contact;
    }
    return count;
}

} // namespace

TEST_F(AppEndToEndTest, AWrongPasswordShowsTheServersTextThenTheResetPage)
{
    launch();
    signIn(m_account.password + QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 10000));
    QEVAlertView* alert = QEVAlertView::visibleAlerts().constLast();
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("密码错误，请找回密码后再登录"));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
    // The refused sign-in still keeps what was typed, and the city of the reply.
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), m_account.phone);
    EXPECT_EQ(QEVSetting::sharedSetting()->city(), QStringLiteral("奥维亚市"));

    tap(alert->buttonAt(0));
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVNavigationViewController*>(signInScreen()->presentedViewController()),
              nullptr);
    EXPECT_EQ(QEVMessageHandler::handler()->socketStateForTesting(),
              QAbstractSocket::UnconnectedState);
}

TEST_F(AppEndToEndTest, AnAcceptedSignInOpensTheConnectionAndActivates)
{
    launch();
    QList<qint16> replies;
    QObject listening; // the connection ends with the list it fills
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     &listening, [&](qint16 command) { replies << command; });
    signIn(m_account.password);
    // Without auto-login the connection checks the version, then activates the account.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1202); }, 10000));
    EXPECT_EQ(replies.value(0), 0x1250);
    EXPECT_TRUE(QEVMessageHandler::handler()->isConnected());
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
}

TEST_F(AppEndToEndTest, AConfiguredAccountIsSubmittedOnTheSignInScreen)
{
    FalenConfig::instance().set(QStringLiteral("demo/phone"), m_account.phone);
    FalenConfig::instance().set(QStringLiteral("demo/password"), m_account.password);
    launch();
    QList<qint16> replies;
    QObject listening; // the connection ends with the list it fills
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     &listening, [&](qint16 command) { replies << command; });
    ASSERT_NE(signInScreen(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1202); }, 10000));
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), m_account.phone);
}

TEST_F(AppEndToEndTest, SignInSynchronisesThenRestartsSignedInAndSignsOut)
{
    launch();
    QEVAppDelegate* delegate = m_delegate.get();
    signIn(m_account.password);
    bool sawProgress = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sawProgress = sawProgress
                || qobject_cast<QEVSyncUserDataViewController*>(delegate->rootViewController());
            return delegate->isMainPageRoot();
        },
        20000));
    EXPECT_TRUE(sawProgress);
    auto* shell = qobject_cast<QEVMainViewController*>(delegate->rootViewController());
    QStringList titles;
    for (const QEVTabBarItem& item : shell->tabBar()->items())
        titles << item.title;
    EXPECT_EQ(titles, (QStringList{"校园", "班级圈", "学习", "发现", "我"}));
    EXPECT_TRUE(QEVSetting::sharedSetting()->isAutoLogin());
    // The waiting overlay of the sign-in went with the sign-in screen.
    EXPECT_EQ(QEVProgressHUD::lastIn(window()), nullptr);

    // A new start goes straight to the shell and signs in on the connection by itself.
    launch();
    EXPECT_TRUE(m_delegate->isMainPageRoot());
    QList<qint16> replies;
    QObject listening; // the connection ends with the list it fills
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                     &listening, [&](qint16 command) { replies << command; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.contains(0x1102); }, 10000));

    QEVSetting::sharedSetting()->logout();
    flushDeletes();
    EXPECT_NE(signInScreen(), nullptr);
    EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    EXPECT_FALSE(QEVMessageHandler::handler()->isConnected());
}

// A step of the synchronisation after the sign-in that the service refuses, or does not answer
// within the bound, ends the progress screen with the reason and "重试"; the retry signs in again
// and the synchronisation completes.
TEST_F(AppEndToEndTest, AStoppedSynchronisationShowsWhyAndCompletesWhenTriedAgain)
{
    const struct {
        const char* name;
        QStringList faults;
        const char* reason;
        bool unanswered;
    } cases[] = {
        {"refused address book",
         {"--refuse", "0x1211:0x1212:1:通讯录暂时无法下载", "--refuse-times", "1"},
         "通讯录暂时无法下载", false},
        {"unanswered board list", {"--unanswered", "0x4101", "--unanswered-times", "1"},
         "网络请求超时", true},
    };
    constexpr int kBoundMs = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::demoFixturePath(), c.faults));
        launch();
        FalenConfig::instance().set(QStringLiteral("server/syncStepTimeoutMs"),
                                    QString::number(kBoundMs));
        signIn(m_account.password);
        if (c.unanswered) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return m_server->log().contains(QLatin1String("left unanswered")); }, 20000));
            m_timeline->advance(kBoundMs);
        }
        QEVSyncUserDataViewController* sync = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sync = qobject_cast<QEVSyncUserDataViewController*>(
                    m_delegate->rootViewController());
                return sync && sync->isShowingFailure();
            },
            20000));
        EXPECT_EQ(sync->failureLabel()->text(), QString::fromUtf8(c.reason));
        EXPECT_TRUE(sync->retryButton()->isVisible());
        EXPECT_FALSE(sync->progressLable()->isVisible());
        saveScreenshot(QStringLiteral("sync-stopped-%1.png").arg(c.unanswered));

        tap(sync->retryButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, 20000));
        EXPECT_FALSE(QEVContactDataHandler::handler()->contacts().isEmpty());
        // The next case signs in on the sign-in screen again.
        QEVSetting::sharedSetting()->logout();
        flushDeletes();
    }
}

TEST_F(AppEndToEndTest, AGuestPanelShowsTheRefusalThenTheResetPageOnItsTab)
{
    launch();
    m_delegate->loadVisitorMainPage();
    flushDeletes();
    auto* guest = qobject_cast<QEVTabBarController*>(m_delegate->rootViewController());
    ASSERT_NE(guest, nullptr);
    tapTab(4);
    auto* nav = qobject_cast<QEVNavigationViewController*>(guest->viewControllers().value(4));
    auto* me = qobject_cast<QEVVisitorMessageViewController*>(nav->viewControllers().value(0));
    ASSERT_NE(me, nullptr);
    QEVAlertLoginView* panel = me->alertView();
    QTest::keyClicks(panel->mobileTextField(), m_account.phone);
    QTest::keyClicks(panel->passwordTextField(), QStringLiteral("wrong"));
    tap(panel->loginButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 10000));
    QEVAlertView* alert = QEVAlertView::visibleAlerts().constLast();
    EXPECT_EQ(alert->message(), QStringLiteral("密码错误，请找回密码后再登录"));
    // A refused sign-in keeps what was typed in the settings record.
    EXPECT_EQ(QEVSetting::sharedSetting()->phoneNumber(), m_account.phone);
    EXPECT_EQ(QEVSetting::sharedSetting()->password(), QStringLiteral("wrong"));

    tap(alert->buttonAt(0));
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVWebViewController*>(nav->topViewController()), nullptr);
    EXPECT_EQ(panel->passwordTextField()->text(), QString());
    EXPECT_EQ(QEVSetting::sharedSetting()->visitorPassword(), QString());
}

// Signing out writes the cleared push token and the logout to the service before the connection
// closes, so the service no longer counts the device as signed in.
TEST_F(AppEndToEndTest, SignOutReachesTheService)
{
    launch();
    ASSERT_TRUE(signInToMainShell());
    // The platform hands over its push token once the client registered for it.
    const QByteArray token("device-token-1");
    m_platform->push->deliverToken(token);
    const char* tokenQuery = "SELECT token FROM push_tokens WHERE user_id = ?";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_server->stateValue(tokenQuery, kParent)
                == QString::fromLatin1(token.toBase64());
        },
        10000));

    QEVSetting::sharedSetting()->logout();
    flushDeletes();
    EXPECT_NE(signInScreen(), nullptr);
    const char* loggedOut = "SELECT logged_out_ms IS NOT NULL FROM sessions WHERE user_id = ? "
                            "ORDER BY id DESC LIMIT 1";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server->stateValue(loggedOut, kParent) == QStringLiteral("1"); }, 10000));
    EXPECT_EQ(m_server->stateValue(tokenQuery, kParent), QString());
}

// A start with auto-login loads the stored conversations, so a teacher's message lands in the
// conversation the first sign-in stored for that teacher and counts as unread.
TEST_F(AppEndToEndTest, AnAutoLoginStartFilesMessagesIntoTheStoredConversation)
{
    launch();
    ASSERT_TRUE(signInToMainShell());
    ASSERT_EQ(storedConversationsWith(kTeacher), 1);

    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    const qint64 unreadBefore = chats->unReadMessageCount();
    ASSERT_TRUE(waitForReply(0x4102)); // signed in again, through to the board list

    falen::devserver::test::RawClient teacher(m_server->tcpPort());
    teacher.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    teacher.send(falen::devserver::test::textRequest(1, kParent, QStringLiteral("明天春游")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chats->unReadMessageCount() == unreadBefore + 1; },
                                10000));
    EXPECT_EQ(storedConversationsWith(kTeacher), 1);
    const auto topic = chats->getTopicWithContactId(kTeacher, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    EXPECT_TRUE(std::any_of(topic->mMsgs.cbegin(), topic->mMsgs.cend(), [](const auto& m) {
        return m->mContent == QStringLiteral("明天春游");
    }));
    EXPECT_EQ(std::count_if(chats->topics().cbegin(), chats->topics().cend(),
                            [](const QEVTopicPtr& t) { return t->mReceiverId == kTeacher; }),
              1);
}

// The board list of the first sign-in is kept before the shell is built: the class-circle tab
// shows the one board at once, and again on the next start from the store. The web tabs'
// addresses point at the service's own HTTP side.
TEST_F(AppEndToEndTest, TheFirstSignInKeepsTheBoardsForTheClassCircleTab)
{
    launch();
    ASSERT_TRUE(signInToMainShell());
    auto classCircleRoot = [&] {
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        auto* nav = shell ? qobject_cast<QEVNavigationViewController*>(
                                shell->viewControllers().value(1))
                          : nullptr;
        return nav ? nav->viewControllers().value(0) : nullptr;
    };
    EXPECT_NE(qobject_cast<QEVTopicListViewController*>(classCircleRoot()), nullptr);
    ASSERT_EQ(QEVForumModel::shareForumModel()->forumArray().size(), 1);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryForums().size(), 1);
    EXPECT_EQ(QUrl(QEVSetting::sharedSetting()->appURL()).port(), m_server->httpPort());
    EXPECT_EQ(QUrl(QEVSetting::sharedSetting()->pxURL()).port(), m_server->httpPort());

    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    EXPECT_NE(qobject_cast<QEVTopicListViewController*>(classCircleRoot()), nullptr);
}

// A sign-in whose connection the service cuts at the activation request ends on the sign-in
// screen with the failure instead of a wait without end; the next attempt signs in, and leaves
// the user's files readable to the user alone.
TEST_F(AppEndToEndTest, ASignInCutAtActivationShowsTheFailureAndCanBeTriedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::demoFixturePath(),
        {QStringLiteral("--drop-after-frames"), QStringLiteral("1:0x1201")}));
    launch();
    signIn(m_account.password);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, 10000));
    QEVAlertView* alert = QEVAlertView::visibleAlerts().constLast();
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("连接服务器失败"));
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(QEVProgressHUD::lastIn(signInScreen()), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window()->grab().toImage().save(screenshotDirectory()
                                                + QStringLiteral("/app-sign-in-cut.png")));
    tap(alert->buttonAt(0));
    flushDeletes();

    signIn(m_account.password);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, 20000));
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    QStringList seen;
    QDirIterator it(QEVEnvironment::documentsRoot(), QDir::AllEntries | QDir::Hidden
                        | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (path.endsWith(QLatin1String(".sqlite")) || path.endsWith(QLatin1String("-wal"))
            || path.endsWith(QLatin1String("-shm"))) {
            EXPECT_EQ(st.st_mode & 07777, 0600u) << qPrintable(path);
        } else if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 07777, 0700u) << qPrintable(path);
        }
        seen << it.fileName();
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("user.sqlite"))) << qPrintable(seen.join(' '));
    EXPECT_TRUE(seen.contains(QStringLiteral("3001.sqlite"))) << qPrintable(seen.join(' '));
    EXPECT_TRUE(seen.contains(QStringLiteral("3001.sqlite-wal"))) << qPrintable(seen.join(' '));
}

namespace {

QEVMessageViewController* conversationList(QEVAppDelegate* delegate)
{
    auto* shell = qobject_cast<QEVMainViewController*>(delegate->rootViewController());
    auto* nav = shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                      : nullptr;
    return nav ? qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0)) : nullptr;
}

//! The first conversation row of "今天的消息" as the table shows it.
QEVTopicCell* firstConversationOfToday(QEVMessageViewController* list)
{
    const QList<QEVConversationSection>& sections = list->sections();
    for (int s = 0; s < sections.size(); ++s) {
        if (sections.at(s).type != ConversationSectionType::Today)
            continue;
        for (int r = 0; r < sections.at(s).rows.size(); ++r) {
            if (sections.at(s).rows.at(r).kind == QEVConversationRow::Kind::Conversation)
                return qobject_cast<QEVTopicCell*>(list->table()->cellForRowAtIndexPath({s, r}));
        }
    }
    return nullptr;
}

QEVMessageViewController* AppEndToEndTest::signedInConversationList()
{
    launch();
    return signInToMainShell() ? conversationList(m_delegate.get()) : nullptr;
}

QEVChatViewController* AppEndToEndTest::openTodaysChatWith(QEVMessageViewController* list,
                                                           qint64 person)
{
    QEVTopicCell* row = nullptr;
    if (!QTest::qWaitFor([&] {
            row = firstConversationOfToday(list);
            return row && row->topic() && row->topic()->mReceiverId == person;
        }, 10000))
        return nullptr;
    tap(row);
    return qobject_cast<QEVChatViewController*>(list->navigationController()->topViewController());
}

QEVChatViewController* AppEndToEndTest::openChatAfterGreeting(
    QEVMessageViewController* list, falen::devserver::test::RawClient& other)
{
    const QString greeting = QStringLiteral("周六去图书馆吗？");
    other.send(falen::devserver::test::textRequest(1, kParent, greeting));
    QEVChatViewController* chat = openTodaysChatWith(list, 3002);
    const bool greeted = chat && QTest::qWaitFor([&] {
        return !chat->messageItems().isEmpty()
            && chat->messageItems().constLast().message->mContent == greeting;
    });
    return greeted ? chat : nullptr;
}

QEVChatViewController* AppEndToEndTest::reopenChatAfter(qint64 person, const QString& last)
{
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    const bool arrived = QTest::qWaitFor(
        [&] {
            const auto topic = chats->getTopicWithContactId(person, TopicReceiverType::Contact);
            return topic
                && std::any_of(topic->mMsgs.cbegin(), topic->mMsgs.cend(),
                               [&](const auto& m) { return m->mContent == last; });
        },
        10000);
    if (!arrived)
        return nullptr;
    launch();
    if (!m_delegate->isMainPageRoot())
        return nullptr;
    QEVMessageViewController* list = conversationList(m_delegate.get());
    return list ? openTodaysChatWith(list, person) : nullptr;
}

QEVMasterReceivedMsgCell* noticeRow(QEVMessageViewController* list)
{
    for (QEVTableViewCell* cell : list->table()->visibleCells()) {
        if (auto* row = qobject_cast<QEVMasterReceivedMsgCell*>(cell))
            return row;
    }
    return nullptr;
}

} // namespace

// The conversation list of the running client: a message from another parent brings that
// conversation to the top of today's conversations with its badge; a notice the school master
// sends shows with its red point until the answer to the list's next page request.
TEST_F(AppEndToEndTest, TheConversationListShowsNewMessagesAndAdministratorNotices)
{
    constexpr qint64 kOtherParent = 3002;
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);

    falen::devserver::test::RawClient other(m_server->tcpPort());
    other.send(falen::devserver::test::loginRequest(kOtherParent, QStringLiteral("parent3002"),
                                                    QStringLiteral("DEV-3002")));
    other.send(falen::devserver::test::textRequest(1, kParent, QStringLiteral("周六去图书馆吗？")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QEVTopicCell* top = firstConversationOfToday(list);
            return top && top->topic() && top->topic()->mReceiverId == kOtherParent
                && top->messageLabel()->text() == QStringLiteral("周六去图书馆吗？");
        },
        10000));
    EXPECT_EQ(firstConversationOfToday(list)->unreadLabel()->text(), QStringLiteral("1"));

    // The school master's notice reaches the parent as a push.
    falen::devserver::test::RawClient master(m_server->tcpPort());
    master.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                     QStringLiteral("DEV-2001")));
    QEVMessagePacket notice = falen::devserver::test::RawClient::request(0x6103);
    notice.appendUTF8String(QStringLiteral("全校家长"));
    notice.appendLong(10);
    notice.appendUTF8String(QStringLiteral("周五下午全校大扫除"));
    notice.appendInt(0);
    notice.appendInt(0);
    master.send(notice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isShowRedPoint(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->builder()->hasWork(); }));
    QCoreApplication::processEvents();
    QEVMasterReceivedMsgCell* row = noticeRow(list);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("周五下午全校大扫除"));
    EXPECT_TRUE(row->redPointView()->isVisibleTo(row));

    // Back on the list it asks for the newest page; the answer clears the point.
    ASSERT_TRUE(waitForReply(0x6106, [&] {
        tapTab(4);
        tapTab(0);
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->builder()->hasWork(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isShowRedPoint());
    row = noticeRow(list);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("周五下午全校大扫除"));
    EXPECT_FALSE(row->redPointView()->isVisibleTo(row));
}

namespace {

//! The people of a section of the address book, by id.
QList<qint64> sectionIds(QEVContactsViewController* book, const QString& name)
{
    QList<qint64> ids;
    for (const QEVContactSection& section : book->sections()) {
        if (section.sectionName != name)
            continue;
        for (const QEVContactBasePtr& item : section.items) {
            if (const auto user = std::dynamic_pointer_cast<QEVContactUser>(item))
                ids << user->contactID;
        }
    }
    return ids;
}

} // namespace

// A start signed in from the last run asks for what needs the session only once its login is
// answered: the notice row and the list it opens hold the service's four notices, the profile is
// the service's, and the service saw no request of this client before the sign-in.
TEST_F(AppEndToEndTest, AnAutoLoginStartAsksForNoticesAndProfileOnlyAfterItsLogin)
{
    storeSignedInParent(kParent);
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);
    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    QEVMessageViewController* list = conversationList(m_delegate.get());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QEVMasterReceivedMsgCell* row = noticeRow(list);
            return row && row->messageLabel()->text().startsWith(QStringLiteral("王芳"));
        },
        10000));
    const QEVSetting* setting = QEVSetting::sharedSetting();
    // The stored record had another name and no avatar.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return setting->avatarURL().endsWith(QStringLiteral("/pictures/avatar-3001.jpg")); },
        10000))
        << qPrintable(setting->avatarURL());
    EXPECT_EQ(setting->userName(), QStringLiteral("李明"));

    tap(noticeRow(list), QPoint(100, 30));
    flushDeletes();
    auto* notices = qobject_cast<QEVMasterMessageListViewController*>(
        list->navigationController()->topViewController());
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return notices->table()->numberOfRowsInSection(0) == 4; }, 10000));

    const QString log = m_server->log();
    EXPECT_TRUE(log.contains(QStringLiteral("signed in"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("before the sign-in"))) << qPrintable(log);
}

// A teacher's message carries an address with a port, a query and a fragment, followed by
// Chinese punctuation: the tapped link opens that whole address in the client's browser.
TEST_F(AppEndToEndTest, ALinkWithAPortOpensItsPageInTheClientsBrowser)
{
    // The page loads in the real engine.
    QEVWebView::setFactory({});
    const auto scripted = qScopeGuard([] {
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    });
    launch();
    ASSERT_TRUE(signInToMainShell());
    ASSERT_TRUE(settleStartUpReads());
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/web/plain?from=chat#top").arg(m_server->httpPort());
    falen::devserver::test::RawClient teacher(m_server->tcpPort());
    teacher.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    teacher.send(falen::devserver::test::textRequest(
        1, kParent, QStringLiteral("学校简介在这里：%1。请查看").arg(address)));
    QEVChatViewController* chat =
        openTodaysChatWith(conversationList(m_delegate.get()), kTeacher);
    ASSERT_NE(chat, nullptr);

    QEVMessageLable* label = nullptr;
    std::optional<QPoint> onLink;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int last = int(chat->messageItems().size()) - 1;
        QEVChatMessageView* row = last >= 0 ? chat->rowViewAt(last) : nullptr;
        label = row ? row->contentLabel() : nullptr;
        if (!label || !label->isVisible())
            return false;
        onLink = falen::test::linkPointIn(
            label, [&](const QString& link) { return link == QStringLiteral("URL:") + address; });
        return onLink.has_value();
    }, 10000));
    tap(label, *onLink);
    flushDeletes();
    auto* page =
        qobject_cast<QEVWebViewController*>(chat->navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->request().url, QUrl(address));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            falen::test::ManualAnimations::runPending();
            return page->title() == QStringLiteral("学校简介");
        },
        20000))
        << qPrintable(page->title());
}

// A parent of another class asks the signed-in parent to be a friend. The request shows in the
// address book with its badge, is accepted on the friend-request screen, the new friend is
// filed under the letter of the name, is deleted, and stays gone when the whole address book
// is downloaded again.
TEST_F(AppEndToEndTest, AFriendRequestIsAcceptedFiledDeletedAndStaysGone)
{
    constexpr qint64 kOtherClassParent = 3003; // 赵雪妈妈, class 102
    ASSERT_NO_FATAL_FAILURE(useSmallSchool());
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    QEVNavigationViewController* nav = list->navigationController();
    tap(nav->navigationBar()->rightWidget());
    auto* book = qobject_cast<QEVContactsViewController*>(nav->topViewController());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(sectionIds(book, QStringLiteral("任课老师")), QList<qint64>{kTeacher});
    EXPECT_EQ(sectionIds(book, QStringLiteral("同班家长")), QList<qint64>{3002});

    falen::devserver::test::RawClient other(m_server->tcpPort());
    other.send(falen::devserver::test::loginRequest(kOtherClassParent,
                                                    QStringLiteral("parent3003"),
                                                    QStringLiteral("DEV-3003")));
    QEVMessagePacket ask = falen::devserver::test::RawClient::request(0x1209);
    ask.appendLong(kParent);
    ask.appendUTF8String(QStringLiteral("我是赵雪妈妈"));
    other.send(ask);
    QEVContactTitleRedNotifyCell* entry = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            entry = qobject_cast<QEVContactTitleRedNotifyCell*>(
                book->table()->cellForRowAtIndexPath({0, 0}));
            return entry && entry->badgeView()->text() == QStringLiteral("1");
        },
        10000));

    tap(entry, QPoint(200, 27));
    auto* requests = qobject_cast<QEVApplyHistoryViewController*>(nav->topViewController());
    ASSERT_NE(requests, nullptr);
    QCoreApplication::processEvents();
    auto* request =
        qobject_cast<QEVApplyHistoryCell*>(requests->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->verifyLabel()->text(), QStringLiteral("我是赵雪妈妈"));
    tap(request->buttonAdd());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sectionIds(book, QStringLiteral("Z")) == QList<qint64>{kOtherClassParent}; },
        10000));
    EXPECT_EQ(requests->table()->numberOfRowsInSection(0), 0);
    tap(nav->navigationBar()->leftWidget());
    flushDeletes();
    ASSERT_EQ(nav->topViewController(), book);

    // Deleted with the swipe and its confirmation.
    const int z = int(book->sections().size()) - 1;
    book->table()->scrollToRowAtIndexPath({z, 0}, QEVTableViewScrollPosition::Middle, false);
    QEVTableViewCell* row = book->table()->cellForRowAtIndexPath({z, 0});
    ASSERT_NE(row, nullptr);
    drag(row, QPoint(300, 27), QPoint(150, 27));
    tap(row->deleteButton());
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    tap(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
    flushDeletes();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sectionIds(book, QStringLiteral("Z")).isEmpty(); }, 10000));

    // "刷新" downloads the whole address book again: still gone.
    tap(nav->navigationBar()->rightWidget());
    tap(book->popViewController()->table()->cellForRowAtIndexPath({0, 0}), QPoint(70, 22));
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    bool waitShown = false;
    bool answeredFirst = false;
    ASSERT_TRUE(waitForReply(0x1212, [&] {
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 handled) { answeredFirst |= handled == 0x1212; });
        tapWithoutWaiting(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
        flushDeletes();
        waitShown = QEVProgressHUD::lastIn(book) != nullptr;
    }));
    // The wait shows until the download's answer, which the local service may give at once.
    EXPECT_TRUE(waitShown || answeredFirst);
    EXPECT_EQ(QEVProgressHUD::lastIn(book), nullptr);
    EXPECT_TRUE(sectionIds(book, QStringLiteral("Z")).isEmpty());
    EXPECT_EQ(sectionIds(book, QStringLiteral("同班家长")), QList<qint64>{3002});
    EXPECT_FALSE(QEVContactDataHandler::handler()->isExistedContact(kOtherClassParent));
}

// The remark name of a classmate's parent is changed on the profile: the screens show it at
// once, and the service keeps it, so it stands after the whole address book is downloaded again.
// A remark name changed on the profile, with no chat opened since the start: the address book
// shows it and keeps it through a refresh; the conversation with that parent takes it on the
// 校园 row and as the chat's title, also after the client starts again.
TEST_F(AppEndToEndTest, ARemarkNameChangedOnTheProfileIsKeptAfterRefreshing)
{
    constexpr qint64 kClassmateParent = 3002;
    const QString renamed = QStringLiteral("华华爸爸");
    ASSERT_NO_FATAL_FAILURE(useSmallSchool());
    launch();
    ASSERT_TRUE(signInToMainShell());
    QEVNavigationViewController* nav = conversationList(m_delegate.get())->navigationController();
    tap(nav->navigationBar()->rightWidget());
    auto* book = qobject_cast<QEVContactsViewController*>(nav->topViewController());
    ASSERT_NE(book, nullptr);
    int section = 0;
    while (section < book->sections().size()
           && book->sections().at(section).sectionName != QStringLiteral("同班家长"))
        ++section;
    ASSERT_EQ(sectionIds(book, QStringLiteral("同班家长")), QList<qint64>{kClassmateParent});
    tap(book->table()->cellForRowAtIndexPath({section, 0}), QPoint(200, 27));
    auto* profile = qobject_cast<QEVContactDetailViewController*>(nav->topViewController());
    ASSERT_NE(profile, nullptr);
    QCoreApplication::processEvents();

    auto* nameRow =
        qobject_cast<QEVContactDetailCell*>(profile->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(nameRow, nullptr);
    tap(nameRow->modifyAliasButton());
    QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
    ASSERT_NE(sheet, nullptr);
    tap(sheet->buttonAt(0));
    QEVContactAliasModifyController* remark = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        remark = qobject_cast<QEVContactAliasModifyController*>(nav->topViewController());
        return remark != nullptr;
    }));
    QLineEdit* field = remark->textFieldCell()->textField();
    field->clear();
    for (const QChar c : renamed)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    tap(nav->navigationBar()->rightWidget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->topViewController() == profile; }, 10000));
    flushDeletes();
    EXPECT_EQ(profile->title(), renamed);

    tap(nav->navigationBar()->leftWidget());
    flushDeletes();
    ASSERT_EQ(nav->topViewController(), book);
    auto* row = qobject_cast<QEVContactTitleSignCell*>(
        book->table()->cellForRowAtIndexPath({section, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameLabel()->text(), renamed);

    // "刷新" downloads the whole address book again: the name stays.
    tap(nav->navigationBar()->rightWidget());
    tap(book->popViewController()->table()->cellForRowAtIndexPath({0, 0}), QPoint(70, 22));
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    ASSERT_TRUE(waitForReply(0x1212, [&] {
        tapWithoutWaiting(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
        flushDeletes();
    }));
    EXPECT_EQ(QEVContactDataHandler::handler()->getContact(kClassmateParent)->alias, renamed);

    // The conversation with that parent is named so on the 校园 row and in its chat, also in
    // the next start.
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "right away");
        if (restarted) {
            launch();
            ASSERT_TRUE(m_delegate->isMainPageRoot());
        } else {
            nav->popToRootViewController(false);
            flushDeletes();
        }
        QEVMessageViewController* list = conversationList(m_delegate.get());
        ASSERT_NE(list, nullptr);
        QEVTopicCell* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            row = nullptr;
            if (list->builder()->hasWork())
                return false;
            for (QEVTableViewCell* cell : list->table()->visibleCells()) {
                auto* topicRow = qobject_cast<QEVTopicCell*>(cell);
                if (topicRow && topicRow->topic()
                    && topicRow->topic()->mReceiverType == TopicReceiverType::Contact
                    && topicRow->topic()->mReceiverId == kClassmateParent)
                    row = topicRow;
            }
            return row && row->nameLabel()->text() == renamed;
        }, 10000)) << (row ? qPrintable(row->nameLabel()->text()) : "no row");
        tap(row);
        auto* chat = qobject_cast<QEVChatViewController*>(
            list->navigationController()->topViewController());
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->title(), renamed);
        EXPECT_EQ(QEVMessageDataHandler::handler()
                      ->getTopicWithContactId(kClassmateParent, TopicReceiverType::Contact)
                      ->mTopicTilte,
                  renamed);
    }
}

namespace {

//! A tip of the signed-in teacher to every member of class 101.
QEVMessagePacket classTip(qint64 clientId, qint8 type, const QString& text)
{
    QEVMessagePacket tip = falen::devserver::test::RawClient::request(0x2101);
    tip.appendLong(clientId);
    tip.appendByte(SendReceiverType::Class);
    tip.appendShort(1);
    tip.appendLong(101);
    tip.appendInt(MessageContentType::Text);
    const QByteArray bytes = text.toUtf8();
    tip.appendInt(qint32(bytes.size()));
    tip.appendData(bytes);
    tip.appendInt(1);
    tip.appendByte(type);
    return tip;
}

//! Taps a shortcut and waits for its tips screen to show the page the service answered.
template <typename Screen>
Screen* openTips(QEVMessageViewController* list, int item, bool answered = true)
{
    QWidget* shortcut = list->shortcutBarView()->items().at(item)->button();
    falen::test::WindowPointer(shortcut).tap(shortcut);
    auto* screen = qobject_cast<Screen*>(list->navigationController()->topViewController());
    if (!screen)
        return nullptr;
    if (answered && !QTest::qWaitFor([&] { return screen->table()->numberOfRowsInSection(0) > 0; },
                                     10000))
        return nullptr;
    return screen;
}

} // namespace

// A teacher's homework reaches the running client as a push: the shortcut's badge counts it,
// and the homework screen shows it on top of the service's newest page and clears the badge.
// Full pages bring the load-more footer, short ones do not, and an offline opening ends empty.
TEST_F(AppEndToEndTest, TipsListsShowTheTeachersHomeworkNoticesAndFlowers)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    QEVShortcutItemView* homeworkItem = list->shortcutBarView()->items().at(1);

    falen::devserver::test::RawClient teacher(m_server->tcpPort());
    teacher.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    teacher.send(classTip(1, SessionType::Homework, QStringLiteral("王芳发了作业:预习第六课")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return homeworkItem->badgeView()->text() == "1"; }, 10000));

    auto* homework = openTips<QEVHomeWorkViewController>(list, 1);
    ASSERT_NE(homework, nullptr);
    EXPECT_EQ(homework->title(), QStringLiteral("家庭作业"));
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
    EXPECT_FALSE(homeworkItem->badgeView()->isVisibleTo(list));
    auto* top = qobject_cast<QEVHomeWorkCell*>(homework->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->contentText(), QStringLiteral("王芳发了作业:预习第六课"));
    EXPECT_EQ(top->nameText(), QStringLiteral("王芳"));
    EXPECT_EQ(homework->table()->numberOfRowsInSection(0), 4); // with the three seeded ones
    EXPECT_FALSE(homework->canLoadMore());
    list->navigationController()->popViewController(false);

    // Ten homework in all: a full first page keeps the footer for the next.
    for (int i = 2; i <= 7; ++i)
        teacher.send(classTip(i, SessionType::Homework, QStringLiteral("王芳发了作业:第%1课").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return homeworkItem->badgeView()->text() == "6"; }, 10000));
    homework = openTips<QEVHomeWorkViewController>(list, 1);
    ASSERT_NE(homework, nullptr);
    EXPECT_EQ(homework->table()->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(homework->canLoadMore());
    EXPECT_EQ(homework->table()->tableFooterView(), homework->loadFooterView());
    list->navigationController()->popViewController(false);

    // Nine notices: no footer.
    for (int i = 8; i <= 13; ++i)
        teacher.send(classTip(i, SessionType::ClassNotice, QStringLiteral("王芳发了通知:第%1条").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVTipsUnReadHandler::handler()->unReadNoticeCount() == 6; }, 10000));
    auto* notices = openTips<QEVTeacherNoticeViewController>(list, 0);
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices->table()->numberOfRowsInSection(0), 9);
    EXPECT_FALSE(notices->canLoadMore());
    EXPECT_EQ(notices->table()->tableFooterView(), nullptr);
    list->navigationController()->popViewController(false);

    // Offline: the HUD goes for a word of why, the list stays empty and the counter is cleared
    // all the same.
    QEVTipsUnReadHandler::handler()->setUnReadPerformanceCount(2);
    QEVMessageHandler::handler()->disconnect();
    ASSERT_FALSE(QEVMessageHandler::handler()->isConnected());
    auto* performance = openTips<QEVPerformanceViewController>(list, 2, false);
    ASSERT_NE(performance, nullptr);
    const QEVProgressHUD* hud = QEVProgressHUD::lastIn(performance);
    EXPECT_TRUE(!hud || hud->isRemoving());
    EXPECT_EQ(falen::test::shownNote(window()), QStringLiteral("没有连接网络"));
    EXPECT_EQ(performance->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadPerformanceCount(), 0);
}

// A text as long as a message carries, in lines: saved as a favourite, its text would pass the
// most a request's text may hold. Nothing is sent, and the chat says the saving failed, in its
// own words and nothing else.
TEST_F(AppEndToEndTest, AChatTextTooLongToSaveSaysTheSavingFailed)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("春游安排第%1行注意事项").arg(i % 10);
    const QString longText = lines.join(QLatin1Char('\n'));
    ASSERT_LE(longText.toUtf8().size(), 65535);
    constexpr qint64 kOtherParent = 3002;
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    other->send(falen::devserver::test::textRequest(1, kParent, longText));
    QEVChatViewController* chat = openTodaysChatWith(list, kOtherParent);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !chat->messageItems().isEmpty()
                   && QEVMessageDataHandler::handler()->wholeContent(
                          *chat->messageItems().constLast().message)
                          == longText;
        },
        10000));
    QEVChatMessageView* row = chat->rowViewAt(int(chat->messageItems().size()) - 1);
    ASSERT_NE(row, nullptr);
    // The bubble is taller than the list: the finger goes where both show.
    QEVButton* bubble = row->bgBubbleButton();
    const QRect shown = QRect(bubble->mapTo(window(), QPoint(0, 0)), bubble->size())
                            .intersected(QRect(chat->table()->mapTo(window(), QPoint(0, 0)),
                                               chat->table()->size()));
    ASSERT_FALSE(shown.isEmpty());
    WindowPointer finger(window());
    finger.longPress(shown.center());
    QEVButton* save = nullptr;
    for (QEVButton* button : QEVMenuController::sharedMenuController()->itemButtons()) {
        if (button->text() == QStringLiteral("收藏"))
            save = button;
    }
    ASSERT_NE(save, nullptr);
    tap(save);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::shownNote(chat) == QStringLiteral("收藏失败"); }, 10000));
    saveScreenshot(QStringLiteral("chat-favourite-too-long.png"));
    for (const QEVProgressHUD* hud : window()->findChildren<QEVProgressHUD*>()) {
        if (hud->isVisible() && !hud->isRemoving()) {
            EXPECT_EQ(hud->text(), QStringLiteral("收藏失败"));
        }
    }
    // The service keeps no favourite (it has not even made their table).
    EXPECT_EQ(m_server->stateValue("SELECT count(*) FROM favorites WHERE owner = ?", kParent)
                  .value_or(QStringLiteral("0")),
              QStringLiteral("0"));
}

// Class notices the teacher sends back to back: the list shows the newest ten, and the pages
// the finger brings at its end hold the older ones of that same time and then the school's
// earlier notices; each shows once, and the footer goes after the last page.
void AppEndToEndTest::expectNoticesReachedAcrossPages(int sent)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    const auto teacher = falen::devserver::test::signedInClient(m_server->tcpPort(), kTeacher,
                                                                QStringLiteral("teacher2001"));
    ASSERT_TRUE(teacher);
    const auto text = [](int i) {
        return QStringLiteral("第%1号通知").arg(i, 2, 10, QChar('0'));
    };
    for (int i = 1; i <= sent; ++i)
        teacher->send(classTip(100 + i, SessionType::ClassNotice, text(i)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVTipsUnReadHandler::handler()->unReadNoticeCount() == sent; }, 10000));

    auto* notices = openTips<QEVTeacherNoticeViewController>(list, 0);
    ASSERT_NE(notices, nullptr);
    ASSERT_EQ(notices->table()->numberOfRowsInSection(0), 10);
    QEVTableView* table = notices->table();
    WindowPointer finger(table);
    const QPoint low = finger.pointOf(table, QPoint(table->width() / 2, table->height() - 40));
    const QPoint high = finger.pointOf(table, QPoint(table->width() / 2, 40));
    for (int stroke = 0; stroke < 20 && notices->canLoadMore(); ++stroke) {
        finger.drag(low, high);
        falen::test::ManualAnimations::runPending();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices->isLoadingMore(); }, 10000)) << stroke;
    }
    EXPECT_FALSE(notices->canLoadMore());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    QStringList shown;
    for (const QEVMessagePtr& tip : notices->model()->messages())
        shown << tip->mContent;
    for (int i = 1; i <= sent; ++i)
        EXPECT_EQ(shown.count(text(i)), 1) << qPrintable(text(i));
    // With the three the school sent before.
    EXPECT_EQ(shown.size(), sent + 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), shown.size());
}

TEST_F(AppEndToEndTest, NoticesOfOneSecondAllReachTheListAcrossItsPages)
{
    expectNoticesReachedAcrossPages(12);
}

// A service that stamps them all with one millisecond: the next page cannot be told by the
// bottom notice's time alone.
TEST_F(AppEndToEndTest, NoticesOfOneMillisecondAllReachTheListAcrossItsPages)
{
    ASSERT_NO_FATAL_FAILURE(
        startServer(falen::test::demoFixturePath(), {QStringLiteral("--tips-one-millisecond")}));
    expectNoticesReachedAcrossPages(11);
    saveScreenshot(QStringLiteral("notices-of-one-millisecond.png"));
}

namespace {

// One message record of a push to a bare client.
struct PushedRecord {
    qint64 id = 0;
    qint32 kind = 0;
    QString content;
};

// The next message pushed to a bare client, skipping replies and state pushes.
std::optional<PushedRecord> nextPushedRecord(falen::devserver::test::RawClient& client)
{
    for (int i = 0; i < 50; ++i) {
        std::optional<QEVMessagePacket> packet = client.next(10000);
        if (!packet)
            return std::nullopt;
        if (packet->readShort() != 0x2103 || packet->readShort() != 0)
            continue;
        packet->readLong();
        if (packet->readByte() < 1)
            continue;
        PushedRecord record;
        record.id = packet->readLong();
        packet->readLong();
        packet->readByte();
        packet->readLong();
        record.kind = packet->readInt();
        if (record.kind & 4)
            packet->readInt();
        packet->readLong();
        record.content = QString::fromUtf8(packet->readData(packet->readInt()));
        return record;
    }
    return std::nullopt;
}

std::optional<QByteArray> fetch(const QString& address)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return std::nullopt;
    return reply->readAll();
}

// The send state of a message of the user as the store keeps it (where the state reports of
// the service are written).
qint64 storedState(const QEVMessage& message)
{
    const auto rows = QEVSQLiteHandler::handler().queryMessageStateWithMsgId(message.msgId);
    return rows.isEmpty() ? -1 : rows.constFirst().msgState;
}

} // namespace

// A chat between the running client and another parent on a bare connection, both ways: the
// client's text, picture (picked in the image picker) and voice (held to talk) reach the other
// parent, each reaching state 4 (received) once the other parent has taken it; the other
// parent's picture shows in the chat and its voice plays from the downloaded file.
TEST_F(AppEndToEndTest, AChatWithAnotherParentCarriesTextPicturesAndVoiceBothWays)
{
    constexpr qint64 kOtherParent = 3002;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    const QString park = albumOfOnePhoto();
    ASSERT_FALSE(park.isEmpty());
    // The microphone hears a second of tone; the loudspeaker is a recording one.
    const QString tone = m_root.filePath(QStringLiteral("tone.pcm"));
    {
        QByteArray pcm(16000, '\0');
        auto* samples = reinterpret_cast<qint16*>(pcm.data());
        for (int i = 0; i < 8000; ++i)
            samples[i] = qint16(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 8000.0)));
        QFile file(tone);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pcm);
    }
    auto clock = std::make_shared<FLManualRecorderClock>(1772442000.0);
    FLAudioDevices::setCaptureFactory(
        [tone, clock] { return std::make_unique<FLFileAudioCapture>(tone, clock); });
    FLAudioRecorder::resetForTesting(clock);
    FLRecordingAudioOutput loudspeaker;
    const auto cleanUp = qScopeGuard([] {
        FLAudioDevices::setCaptureFactory({});
        QEVImagePickerManager::resetForTesting();
    });

    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    QEVChatViewController* chat = openChatAfterGreeting(list, *other);
    ASSERT_NE(chat, nullptr);
    // The service may hold earlier messages of the two: rows count on from the greeting.
    const int greeting = int(chat->messageItems().size()) - 1;
    const auto rows = [&] { return int(chat->messageItems().size()) - greeting; };

    // Each of the client's messages reaches the other parent, who takes it; its state reaches 4.
    const auto delivered = [&](qint32 kind) -> std::optional<PushedRecord> {
        const std::optional<PushedRecord> record = nextPushedRecord(*other);
        if (!record || record->kind != kind)
            return std::nullopt;
        QEVMessagePacket ack = falen::devserver::test::RawClient::request(0x2106);
        ack.appendLong(record->id);
        other->send(ack);
        const QEVMessagePtr mine = chat->messageItems().constLast().message;
        if (!QTest::qWaitFor([&] { return storedState(*mine) == 4; }, 10000))
            return std::nullopt;
        return record;
    };

    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    // As an input method commits a phrase: one key event carrying the whole text.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("好的，九点见"),
                        Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 2; }));
    const std::optional<PushedRecord> text = delivered(1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->content, QStringLiteral("好的，九点见"));

    tap(chat->inputBarView()->rightOperButton());
    tap(chat->otherInputPad()->buttonArray().at(0));
    QEVImagePickerThumbController* grid = falen::test::presentedPickerGrid(chat);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(falen::test::tickPicture(grid, park));
    tap(grid->footerView()->confirmButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 3; }, 20000));
    const std::optional<PushedRecord> picture = delivered(2);
    ASSERT_TRUE(picture);
    const QStringList pictureAddresses = picture->content.split(QLatin1Char('#'));
    ASSERT_EQ(pictureAddresses.size(), 2);
    const std::optional<QByteArray> pictureBytes = fetch(pictureAddresses.last());
    ASSERT_TRUE(pictureBytes);
    const std::optional<QImage> received = Utils::imageWithData(*pictureBytes);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), QSize(320, 240));

    tap(chat->inputBarView()->leftOperButton());
    ASSERT_EQ(chat->editType(), ChatEditType::Voice);
    QEVButton* talk = chat->inputBarView()->voiceInputButton();
    WindowPointer finger(talk);
    finger.press(finger.pointOf(talk));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->voiceStatusView()->state() == VoiceStatusViewState::Recording; }));
    clock->advance(2500);
    finger.release(finger.pointOf(talk));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->voiceStatusView()->state() == VoiceStatusViewState::Recorded; }));
    // Heard once before it goes.
    tap(chat->voiceStatusView()->controlButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->voiceStatusView()->state() == VoiceStatusViewState::Playing; }));
    tap(chat->voiceStatusView()->sendButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 4; }));
    const std::optional<PushedRecord> voice = delivered(4);
    ASSERT_TRUE(voice);
    const std::optional<QByteArray> voiceBytes = fetch(voice->content);
    ASSERT_TRUE(voiceBytes);
    EXPECT_TRUE(voiceBytes->startsWith("#!AMR\n"));

    // The other way: a picture, then the voice sent back.
    QImage drawing(120, 90, QImage::Format_RGB32);
    drawing.fill(QColor(200, 80, 60));
    const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(drawing);
    ASSERT_TRUE(webp);
    other->send(mediaRequest(2, kParent, 2, QStringLiteral("webp"), *webp));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 5; }, 10000));
    EXPECT_EQ(chat->messageItems().constLast().message->mSenderId, kOtherParent);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVChatMessageView* shown = chat->rowViewAt(greeting + 4);
        return shown && shown->contentImageView()->image().size() == QSize(120, 90);
    }, 10000));

    other->send(mediaRequest(3, kParent, 4, QStringLiteral("amr"), *voiceBytes, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 6; }, 10000));
    QEVChatMessageView* voiceRow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        voiceRow = chat->rowViewAt(greeting + 5);
        return voiceRow && voiceRow->contentVoiceView()->state() == QEVVoiceView::Ready;
    }, 10000));
    const size_t heard = loudspeaker.playbacks.size();
    tap(voiceRow->bgBubbleButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loudspeaker.playbacks.size() > heard; }, 10000));
    EXPECT_TRUE(loudspeaker.playbacks.back()->wav.startsWith("RIFF"));
    EXPECT_EQ(voiceRow->contentVoiceView()->state(), QEVVoiceView::Playing);
    // The recording heard and sent before stays gone: no panel comes back over the chat, and
    // the service holds it once.
    EXPECT_EQ(chat->voiceStatusView()->state(), VoiceStatusViewState::Hidden);
    EXPECT_FALSE(chat->voiceStatusView()->isVisible());
    EXPECT_EQ(m_server->stateValue(
                  "SELECT count(*) FROM chat_messages WHERE sender = ? AND kind = 4", kParent),
              QStringLiteral("1"));

    QCoreApplication::processEvents();
    const QImage shot = m_delegate->window()->grab().toImage();
    EXPECT_TRUE(shot.save(screenshotDirectory() + QStringLiteral("/chat_end_to_end.png")));
    // A second tap stops it, and the chat rests.
    tap(voiceRow->bgBubbleButton());
    EXPECT_NE(voiceRow->contentVoiceView()->state(), QEVVoiceView::Playing);
}

// A pull on the chat's table in text mode, through the window, loads the ten next older
// messages from the store, as it does in voice mode.
TEST_F(AppEndToEndTest, PullingDownInTextModeLoadsTheTenNextOlderMessages)
{
    constexpr qint64 kOtherParent = 3002;
    constexpr int kSent = 25;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    launch();
    ASSERT_TRUE(signInToMainShell());
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    for (int i = 1; i <= kSent; ++i)
        other->send(falen::devserver::test::textRequest(i, kParent, QStringLiteral("第%1条").arg(i)));
    // The next start holds only the newest of them in memory; the rest wait in the store.
    QEVChatViewController* chat = reopenChatAfter(kOtherParent, QStringLiteral("第25条"));
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chat->editType(), ChatEditType::Text);
    const int shown = int(chat->messageItems().size());
    ASSERT_GE(shown, 1);
    ASSERT_LE(shown + 10, kSent);
    // By its id: the address book read after the shell showed reloads the conversations, and
    // with them the message objects.
    const qint64 oldest = chat->messageItems().constFirst().message->msgId;

    QEVTableView* table = chat->table();
    table->setContentOffset(QPointF(0, 0));
    WindowPointer finger(table);
    finger.drag(finger.pointOf(table, QPoint(table->width() / 2, 40)),
                finger.pointOf(table, QPoint(table->width() / 2, 240)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageItems().size() == shown + 10; }, 10000));
    EXPECT_EQ(chat->messageItems().at(10).message->msgId, oldest);
}

// A chat with pictures as a parent meets it: the other parent's pictures among texts, and one
// sent from the album. Open, it rests; a drag scrolls it and it stays there; pulls bring the
// older pages down to the conversation's first message; a long press on a picture offers "删除"
// and "收藏", which both work; and two lines typed with the return key one right after the other
// both reach the service.
TEST_F(AppEndToEndTest, AChatWithPicturesRestsScrollsPagesBackAndTakesLineAfterLine)
{
    constexpr qint64 kOtherParent = 3002;
    constexpr int kSent = 24;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    const QString park = albumOfOnePhoto();
    ASSERT_FALSE(park.isEmpty());
    const auto cleanUp = qScopeGuard([] { QEVImagePickerManager::resetForTesting(); });

    launch();
    ASSERT_TRUE(signInToMainShell());
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    // Texts, every sixth message a picture of one of two sizes.
    QList<QByteArray> drawings;
    for (const QSize size : {QSize(200, 150), QSize(90, 160)}) {
        QImage drawing(size, QImage::Format_RGB32);
        drawing.fill(QColor(200, 80, 60));
        const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(drawing);
        ASSERT_TRUE(webp);
        drawings << *webp;
    }
    using falen::devserver::test::textRequest;
    for (int i = 1; i <= kSent; ++i) {
        const QString text = QStringLiteral("第%1条").arg(i);
        other->send(i % 6 == 3 ? mediaRequest(i, kParent, 2, QStringLiteral("webp"),
                                              drawings.at(i / 6 % 2))
                               : textRequest(i, kParent, text));
    }
    // The next start holds only the newest of them in memory; the rest wait in the store.
    QEVChatViewController* chat = reopenChatAfter(kOtherParent, QStringLiteral("第24条"));
    ASSERT_NE(chat, nullptr);
    const int opened = int(chat->messageItems().size());
    tap(chat->inputBarView()->rightOperButton());
    tap(chat->otherInputPad()->buttonArray().at(0));
    QEVImagePickerThumbController* grid = falen::test::presentedPickerGrid(chat);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(falen::test::tickPicture(grid, park));
    tap(grid->footerView()->confirmButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageItems().size() == opened + 1; }, 20000));
    // The newest page holds two of the other parent's pictures, and the one sent once the
    // service has taken it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return falen::test::picturesLaidOut(chat) == 3; }, 20000));

    // At rest, then a drag towards the older messages scrolls the table, which stays.
    EXPECT_TRUE(falen::test::expectScreensAtRest());
    QEVTableView* table = chat->table();
    WindowPointer finger(table);
    const qreal newest = table->contentOffset().y();
    const QPoint middle = finger.pointOf(table);
    finger.drag(middle, middle + QPoint(0, 150));
    falen::test::ManualAnimations::runPending();
    const qreal dragged = table->contentOffset().y();
    EXPECT_LT(dragged, newest - 100);
    QTest::qWait(300);
    EXPECT_EQ(table->contentOffset().y(), dragged);

    // Pulls at the top bring the older pages until the first message.
    const QPoint top = finger.pointOf(table, QPoint(table->width() / 2, 30));
    const auto pageLoading = [table] {
        return table->refreshControl() && table->refreshControl()->isRefreshing();
    };
    for (int pull = 0; pull < 8 && table->refreshControl(); ++pull) {
        const qsizetype before = chat->messageItems().size();
        // Strokes scroll up to the top, and the one that pulls there waits for its page.
        for (int stroke = 0;
             stroke < 12 && chat->messageItems().size() == before && table->refreshControl();
             ++stroke) {
            finger.drag(top, top + QPoint(0, 400));
            falen::test::ManualAnimations::runPending();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pageLoading(); }, 10000)) << pull;
        }
        ASSERT_TRUE(chat->messageItems().size() > before || !table->refreshControl()) << pull;
        // The page's oldest message stands at the top, its time pill whole under the bar, also
        // once the pictures shown have come and laid their rows out again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QEVTableViewCell* cell : table->visibleCells()) {
                    const auto* row = cell->contentView()->findChild<QEVChatMessageView*>();
                    if (row && row->message()->mType == MessageContentType::Picture
                        && !row->layout()->pictureLoaded)
                        return false;
                }
                return true;
            },
            10000))
            << pull;
        falen::test::ManualAnimations::runPending();
        QEVChatMessageView* oldest = chat->rowViewAt(0);
        ASSERT_NE(oldest, nullptr) << pull;
        ASSERT_TRUE(oldest->isShowTimeLabel()) << pull;
        const QWidget* pill = oldest->timeLabel();
        EXPECT_TRUE(pill->isVisible()) << pull;
        const QWidget* bar = chat->navigationController()->navigationBar();
        EXPECT_GE(pill->mapTo(window(), QPoint(0, 0)).y(),
                  bar->mapTo(window(), QPoint(0, bar->height())).y())
            << pull;
        EXPECT_EQ(table->contentOffset().y(), 0) << pull;
    }
    EXPECT_EQ(table->refreshControl(), nullptr);
    // The fixture's greeting of the two parents comes first, then the twenty-four.
    EXPECT_EQ(chat->messageItems().constFirst().message->mContent,
              QStringLiteral("李明妈妈好，周六一起去图书馆吗？"));
    QStringList texts;
    for (const auto& item : chat->messageItems())
        texts << item.message->mContent;
    EXPECT_TRUE(texts.contains(QStringLiteral("第1条")));

    // A long press on a picture: its menu; "收藏" saves it on the service, "删除" removes it.
    const struct {
        const char* item;
        int rowsGone;
    } steps[] = {{"收藏", 0}, {"删除", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        // A picture in full view, brought up by the finger when need be.
        QEVChatMessageView* row = nullptr;
        for (int stroke = 0; stroke < 6 && !(row = falen::test::shownPictureRow(chat)); ++stroke) {
            finger.drag(middle, middle - QPoint(0, 120));
            falen::test::ManualAnimations::runPending();
        }
        ASSERT_NE(row, nullptr);
        const qsizetype rows = chat->messageItems().size();
        finger.longPress(finger.pointOf(row->bgBubbleButton()));
        QStringList titles;
        QEVButton* chosen = nullptr;
        for (QEVButton* button : QEVMenuController::sharedMenuController()->itemButtons()) {
            titles << button->text();
            if (button->text() == QString::fromUtf8(step.item))
                chosen = button;
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("删除"), QStringLiteral("收藏")}));
        ASSERT_NE(chosen, nullptr);
        tap(chosen);
        if (step.rowsGone == 0) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return falen::test::shownNote(chat) == QStringLiteral("已收藏"); }, 10000));
            // The note goes by itself.
            m_timeline->advance(3000);
            falen::test::ManualAnimations::runPending();
            EXPECT_TRUE(QTest::qWaitFor([&] { return falen::test::shownNote(chat).isEmpty(); }));
        }
        EXPECT_EQ(chat->messageItems().size(), rows - step.rowsGone);
    }

    // Line after line with the return key: the field keeps the focus, and both reach the other
    // parent through the service.
    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    QWindow* keyboard = window()->windowHandle();
    for (const char* line : {"ok 1", "ok 2"}) {
        for (const char* c = line; *c; ++c)
            QTest::keyClick(keyboard, *c);
        QTest::keyClick(keyboard, Qt::Key_Return);
    }
    // The other parent's connection holds the answers to its own sends before them.
    QStringList received;
    for (int batch = 0; batch < 6 && received.size() < 2; ++batch) {
        const std::optional<PushedRecord> record = nextPushedRecord(*other);
        if (record && record->kind == 1)
            received << record->content;
    }
    EXPECT_EQ(received, (QStringList{QStringLiteral("ok 1"), QStringLiteral("ok 2")}));
}

// A line of about 120 characters sent with the return key ends whole above the input bar once
// the field is back to one line: in a chat shorter than the table, which stays at its top with no
// pull-for-older spinner showing, and in a full one, whose content ends at the table's bottom
// edge. A message that arrives while a finger drags the chat leaves the chat under the finger,
// and the chat goes to it when the finger lifts.
TEST_F(AppEndToEndTest, ASentOrArrivingMessageComesIntoSightButNotUnderAFinger)
{
    constexpr qint64 kOtherParent = 3002;
    // The small school: its two parents have exchanged two messages. No start-up advert.
    ASSERT_NO_FATAL_FAILURE(startServer(falen::test::fixtureWithoutAdvert(
        m_root.path(), QStringLiteral("no-advert.json"), {}, falen::test::schoolFixturePath())));
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    using falen::devserver::test::textRequest;
    QEVChatViewController* chat = openChatAfterGreeting(list, *other);
    ASSERT_NE(chat, nullptr);
    QEVTableView* table = chat->table();
    QEVInputBarView* bar = chat->inputBarView();
    const int oneLine = bar->height();
    const auto rows = [&] { return int(chat->messageItems().size()); };
    const auto endOffset = [&] {
        return std::max<qreal>(0, table->contentSize().height() - table->height());
    };
    // The newest row's bottom edge and the bar's top edge, in the window.
    const auto newestBottom = [&] {
        QEVChatMessageView* newest = chat->rowViewAt(rows() - 1);
        return newest ? newest->mapTo(window(), QPoint(0, newest->height())).y() : -1;
    };
    const auto barTop = [&] { return bar->mapTo(window(), QPoint(0, 0)).y(); };

    QTextEdit* field = bar->textView()->internalTextView();
    tap(field->viewport());
    QWindow* keyboard = window()->windowHandle();
    int sent = 0;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full chat" : "a short chat");
        if (full) {
            const int before = rows();
            for (int i = 0; i < 12; ++i)
                other->send(textRequest(10 + i, kParent, QStringLiteral("第%1条").arg(i + 1)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == before + 12; }, 10000));
            ASSERT_GT(table->contentSize().height(), table->height());
        } else {
            ASSERT_LT(table->contentSize().height() + 200, table->height());
        }
        const int before = rows();
        const QByteArray line =
            "line " + QByteArray::number(++sent) + QByteArray(" abcdefgh").repeated(13);
        for (const char c : line)
            QTest::keyClick(keyboard, c);
        EXPECT_GE(bar->height(), oneLine + 30); // three lines or more
        QTest::keyClick(keyboard, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == before + 1; }, 10000));
        falen::test::ManualAnimations::runPending();
        QCoreApplication::processEvents();
        const QEVMessagePtr own = chat->messageItems().constLast().message;
        EXPECT_EQ(own->mContent, QString::fromLatin1(line));
        // Taken by the service before anything that arrives later in this test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return own->mOriginateMessageID() != 0; }, 10000));
        EXPECT_EQ(bar->height(), oneLine);
        EXPECT_EQ(table->contentOffset().y(), endOffset());
        EXPECT_LE(newestBottom(), barTop());
        if (full) {
            EXPECT_EQ(newestBottom(), barTop());
        } else {
            // Nothing is pulled down past the top: no spinner shows over the first message.
            EXPECT_EQ(table->contentOffset().y(), 0);
            EXPECT_EQ(chat->rowViewAt(0)->mapTo(table, QPoint(0, 0)).y(), 0);
        }
    }

    // A drag towards the older messages, the finger held down; a message arrives meanwhile.
    WindowPointer finger(table);
    const QPoint middle = finger.pointOf(table);
    finger.drag(middle, middle + QPoint(0, 150), 8, false);
    const qreal held = table->contentOffset().y();
    ASSERT_LT(held, endOffset() - 100);
    const int before = rows();
    other->send(textRequest(40, kParent, QStringLiteral("拖动时到的")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == before + 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(table->contentOffset().y(), held);
    // The chat still follows the finger, then goes to the new message when it lifts.
    finger.moveTo(middle + QPoint(0, 170), 2);
    EXPECT_EQ(table->contentOffset().y(), held - 20);
    finger.release(middle + QPoint(0, 170));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->contentOffset().y() == endOffset(); }));
    falen::test::ManualAnimations::runPending();
    EXPECT_EQ(table->contentOffset().y(), endOffset());
    EXPECT_EQ(chat->messageItems().constLast().message->mContent,
              QStringLiteral("拖动时到的"));
    EXPECT_EQ(newestBottom(), barTop());
}

// A picture of another parent that could not be fetched while the service was down comes into
// the open chat once the service is back, without leaving the chat.
TEST_F(AppEndToEndTest, APictureThatFailedWithTheServiceDownShowsOnceItIsBack)
{
    constexpr qint64 kOtherParent = 3002;
    // No start-up advert over the chat.
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("no-advert.json"))));
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    QImage drawing(120, 90, QImage::Format_RGB32);
    drawing.fill(QColor(200, 80, 60));
    const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(drawing);
    ASSERT_TRUE(webp);
    other->send(mediaRequest(1, kParent, 2, QStringLiteral("webp"), *webp));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
            kOtherParent, TopicReceiverType::Contact);
        return topic && !topic->mMsgs.isEmpty()
            && topic->mMsgs.constFirst()->mType == MessageContentType::Picture;
    }, 10000));

    // The service goes down before she opens the chat: the picture keeps its placeholder.
    other.reset();
    m_server->stop();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }, 10000));
    QEVChatViewController* chat = openTodaysChatWith(list, kOtherParent);
    ASSERT_NE(chat, nullptr);
    const int last = int(chat->messageItems().size()) - 1;
    ASSERT_EQ(chat->messageItems().at(last).message->mType, MessageContentType::Picture);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVChatMessageView* row = chat->rowViewAt(last);
        return row && row->layout()->pictureLoaded && row->layout()->loadedPictureSize.isEmpty();
    }, 10000));

    // Back: the client connects again by itself, and the picture comes into the row.
    ASSERT_TRUE(m_server->restart()) << qPrintable(m_server->log());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        m_timeline->advance(1000);
        return QEVMessageHandler::handler()->isConnected();
    }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVChatMessageView* row = chat->rowViewAt(last);
        return row && row->contentImageView()->image().size() == QSize(120, 90);
    }, 10000));
    EXPECT_EQ(list->navigationController()->topViewController(), chat);
    EXPECT_EQ(chat->messageItems().at(last).height, chat->rowViewAt(last)->layout()->height);
}
