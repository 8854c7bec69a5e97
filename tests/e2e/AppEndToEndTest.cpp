// The client's start screens against the local service: sign-in over HTTP with the demo parent,
// the service's refusal text, and the connection that the accepted sign-in opens.
#include "AppEndToEndTest.h"

#include "screens/settings/QEVMeViewController.h"
#include "screens/settings/QEVSettingViewController.h"
#include "ui/QEVTableViewCell.h"

namespace {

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
    EXPECT_EQ(QEVMessageHandler::handler()->transport().socketStateForTesting(),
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

QEVChatViewController* AppEndToEndTest::signedInChatAfterGreeting(
    std::unique_ptr<falen::devserver::test::RawClient>& other)
{
    QEVMessageViewController* list = signedInConversationList();
    if (!list)
        return nullptr;
    other = falen::devserver::test::signedInClient(m_server->tcpPort(), 3002,
                                                   QStringLiteral("parent3002"));
    return other ? openChatAfterGreeting(list, *other) : nullptr;
}

QTextEdit* AppEndToEndTest::typeAndReturn(QEVChatViewController* chat, const QString& text)
{
    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Return);
    return field;
}

QList<QEVActionSheet*> AppEndToEndTest::tapSignOutInSettings()
{
    tapTab(4);
    auto* me = qobject_cast<QEVMeViewController*>(stackOf(4)->topViewController());
    QEVTableViewCell* row = me ? me->table()->cellForRowAtIndexPath({2, 0}) : nullptr;
    if (!row)
        return {};
    tap(row, QPoint(100, row->height() / 2));
    m_animations->runPending();
    auto* settings = qobject_cast<QEVSettingViewController*>(stackOf(4)->topViewController());
    if (!settings)
        return {};
    tap(settings->logoutButton());
    QCoreApplication::processEvents();
    return QEVActionSheet::visibleSheets();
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
