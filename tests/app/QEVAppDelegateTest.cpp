// Launch order and window-root routing of the application delegate.
#include "AppTestSupport.h"

#include "connection/QEVConnectionTransport.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/app/QEVSyncUserDataViewController.h"
#include "screens/app/QEVVisitorMainViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "sound/QEVPulseSinkOutput.h"
#include "sound/QEVPulseSourceCapture.h"
#include "sound/QEVSoundEffectSounds.h"
#include "store/QEVStoreJournal.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/UtilsUI.h"
#include "ui/platform/QEVMultimediaCamera.h"
#include "voice/FLAudioCapture.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioOutput.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;

namespace {

// Creates the file with one byte, along with missing folders. A failed ASSERT ends this helper and
// not the test that called it.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Gives the root as `Screen`, or null when another kind of screen is shown, so it serves both to
// check the routing and to reach the screen.
template <typename Screen>
Screen* rootAs(QEVAppDelegate* delegate)
{
    return qobject_cast<Screen*>(delegate->rootViewController());
}

} // namespace

TEST_F(AppTest, FirstLaunchWipesLocalDataAndShowsSignIn)
{
    // Both files are made before the launch. No version is stored in the fresh documents root,
    // which is what makes this a first start.
    const QString stale = QEVEnvironment::usersDirectory() + QStringLiteral("/42.sqlite");
    const QString media = QEVEnvironment::cacheDirectory() + QStringLiteral("/old.webp");
    touch(stale);
    touch(media);

    QEVAppDelegate* delegate = launch();

    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(QFile::exists(media));
    // Storing the version is what keeps the next start of the same build from wiping the data
    // again.
    EXPECT_EQ(QEVUserDefaults::standardUserDefaults().stringForKey(QEVUserDefaults::kVersionKey),
              QEVAppDelegate::runningVersion());
    EXPECT_EQ(QEVSetting::sharedSetting()->userId(), 0);
    EXPECT_NE(rootAs<QEVLoginViewController>(delegate), nullptr);
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_EQ(m_platform->analytics->appKeys.size(), 1);
    EXPECT_EQ(m_platform->weChat->description, QStringLiteral("FLPARENT"));
    EXPECT_EQ(m_platform->weChat->appId, FalenConfig::instance().string("wechat/appId"));
}

// The first start of a new version clears the stores, not what she sent while they could not
// take it: a journal an earlier build kept among the stores, and one kept where this build keeps
// them, are both there for the account's next sign-in.
TEST_F(AppTest, ANewVersionKeepsWhatTheJournalsHold)
{
    // The two journals belong to different accounts, so the one that has to be carried over (42)
    // cannot be confused with the one already in its place (43).
    const QString older = QEVEnvironment::usersDirectory() + QStringLiteral("/42.journal");
    touch(older);
    const QString kept = QEVStoreJournal::pathFor(43);
    touch(kept);

    launch();

    // The journal of account 42 is kept without a store file being made for it at this start.
    EXPECT_FALSE(QFile::exists(QEVEnvironment::usersDirectory() + QStringLiteral("/42.sqlite")));
    // Looked for at the path this build uses, not where it was put above: the older journal has to
    // be moved, not just spared.
    EXPECT_TRUE(QFile::exists(QEVStoreJournal::pathFor(42)));
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(AppTest, SameVersionWithAutoLoginConnectsAndShowsTheMainShell)
{
    storeSignedInParent(3001);
    // Here the stored version equals the running one, so nothing is wiped: the media file stays
    // and the stored parent is signed in.
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);
    const QString media = QEVEnvironment::cacheDirectory() + QStringLiteral("/kept.webp");
    touch(media);

    QEVAppDelegate* delegate = launch();

    EXPECT_TRUE(QFile::exists(media));
    EXPECT_EQ(QEVSetting::sharedSetting()->userId(), 3001);
    EXPECT_NE(rootAs<QEVMainViewController>(delegate), nullptr);
    // Nothing listens at the configured port, so this cannot ask for a finished connection. Any
    // state other than unconnected shows that the attempt has begun.
    EXPECT_NE(QEVMessageHandler::handler()->transport().socketStateForTesting(),
              QAbstractSocket::UnconnectedState);
}

namespace {

// The first screen of the first tab's stack. value(0) gives null on an empty list, and a root or
// screen of another kind gives null through the casts, so callers need a single check.
QEVMessageViewController* conversationList(QEVAppDelegate* delegate)
{
    auto* shell = rootAs<QEVMainViewController>(delegate);
    auto* nav = shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                      : nullptr;
    return nav ? qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0)) : nullptr;
}

//! The conversations the list shows, top to bottom.
QList<qint64> listedTopicIds(const QEVMessageViewController& list)
{
    QList<qint64> ids;
    for (const QEVConversationSection& section : list.sections()) {
        for (const QEVConversationRow& row : section.rows) {
            // Rows of other kinds, and rows without a topic, are left out, so the number of ids
            // can be compared with the number of stored conversations.
            if (row.kind == QEVConversationRow::Kind::Conversation && row.topic)
                ids.append(row.topic->mTopicId);
        }
    }
    return ids;
}

//! Per conversation by id: title, unread count and newest message.
QStringList describedTopics(const QList<QEVTopicPtr>& topics)
{
    // Sorts a copy, so the handler's own order stays as it is. Two readings then compare equal
    // whatever order they were loaded in.
    QList<QEVTopicPtr> byId = topics;
    std::sort(byId.begin(), byId.end(), [](const QEVTopicPtr& a, const QEVTopicPtr& b) {
        return a->mTopicId < b->mTopicId;
    });
    QStringList out;
    // A conversation without messages is written with 0 as its newest message, as first() must not
    // be called on an empty list.
    for (const QEVTopicPtr& topic : std::as_const(byId))
        out.append(QStringLiteral("%1 %2 %3 %4")
                       .arg(topic->mTopicId)
                       .arg(topic->mTopicTilte)
                       .arg(topic->unReadMsg())
                       .arg(topic->mMsgs.isEmpty() ? 0 : topic->mMsgs.first()->msgId));
    return out;
}

QList<qint64> friendIds()
{
    QList<qint64> ids;
    for (const QEVContactUserPtr& contact : QEVContactDataHandler::handler()->contacts())
        ids.append(contact->contactID);
    // Sorted so that the comparison is about which contacts were read and not about their order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// A signed-in start shows the shell with the first screenful of conversations; the rest of the
// conversations and the whole address book follow once it shows, below the rows shown first,
// and end as a whole read has them.
TEST_F(AppTest, TheShellFillsInTheConversationsAndTheAddressBookAfterItShows)
{
    using falen::test::LargeSchoolFixture;
    storeSignedInParent(LargeSchoolFixture::kOwnUserId);
    // The fixture writes through the shared store, so the store must be open for this account
    // first. It is reset after the filling, and the launch then opens the file as a new process
    // would.
    ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(LargeSchoolFixture::kOwnUserId));
    falen::test::LargeSchoolSize size = falen::test::LargeSchoolSize::small();
    // More than a slice of conversations after the first screenful.
    size.conversations = QEVMessageDataHandler::kTopicSlice + 60;
    size.contacts = 300;
    const LargeSchoolFixture school =
        falen::test::generateLargeSchool(QEVSQLiteHandler::handler(), size);
    QEVSQLiteHandler::resetForTesting();
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);

    QEVAppDelegate* delegate = launch();
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    // Noted right after the launch, before the event loop runs the reads that were put off.
    QList<qint64> shownFirst;
    for (const QEVTopicPtr& topic : chats->loadedTopics())
        shownFirst.append(topic->mTopicId);
    // If the launch had already loaded everything, the filling-in that this test is about would
    // never happen.
    ASSERT_LT(shownFirst.size(), school.topicIds.size());
    QEVMessageViewController* list = conversationList(delegate);
    ASSERT_NE(list, nullptr);

    ASSERT_TRUE(settleStartUpReads());
    // The list fills over several turns of the event loop, so the test waits for the full count
    // and not for a fixed time.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listedTopicIds(*list).size() == school.topicIds.size(); }));
    // The rows shown first must keep their places at the top. Later slices may add below them but
    // not move them under the user's finger.
    EXPECT_EQ(listedTopicIds(*list).mid(0, shownFirst.size()), shownFirst);
    // The results of the piecewise load are copied before the handlers are reset below, since the
    // same calls then read the new instances.
    const QStringList listed = describedTopics(chats->loadedTopics());
    const qint64 unread = chats->unReadMessageCount();
    const QList<qint64> friends = friendIds();
    EXPECT_FALSE(friends.isEmpty());

    // A new handler reads everything in one go from the same store. Titles, unread counts and
    // newest messages must match what the slices added up to, with nothing missing or counted
    // twice.
    QEVMessageDataHandler::resetForTesting();
    QEVMessageDataHandler::handler()->loadTopics();
    EXPECT_EQ(listed, describedTopics(QEVMessageDataHandler::handler()->loadedTopics()));
    EXPECT_EQ(unread, QEVMessageDataHandler::handler()->unReadMessageCount());
    QEVContactDataHandler::resetForTesting();
    QEVContactDataHandler::handler()->loadContact();
    EXPECT_EQ(friends, friendIds());
}

TEST_F(AppTest, AnUpgradeForgetsThePreviousUser)
{
    storeSignedInParent(3001);
    // A version other than the running one makes this an upgrade, which outweighs the stored
    // auto-login: the user id falls back to 0 and sign-in is shown.
    QEVUserDefaults::standardUserDefaults().setObject(QStringLiteral("0.9.0"),
                                                      QEVUserDefaults::kVersionKey);
    QEVAppDelegate* delegate = launch();
    EXPECT_EQ(QEVSetting::sharedSetting()->userId(), 0);
    EXPECT_NE(rootAs<QEVLoginViewController>(delegate), nullptr);
}

TEST_F(AppTest, RootRoutingIgnoresRepeatsAndLateProgress)
{
    QEVAppDelegate* delegate = launch();
    auto* login = rootAs<QEVLoginViewController>(delegate);
    ASSERT_NE(login, nullptr);
    delegate->loadLoginPage();
    // The same object, not just the same kind: a repeated call must not rebuild the screen and
    // lose what was typed into it.
    EXPECT_EQ(delegate->rootViewController(), login);

    delegate->loadSycContactPage(0.5f);
    auto* sync = rootAs<QEVSyncUserDataViewController>(delegate);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->progressLable()->text(), QStringLiteral("50%"));
    delegate->loadSycContactPage(1.0f);
    // Further progress updates the screen that is there, and even 100% does not leave it; the
    // shell appears with loadMainPage().
    EXPECT_EQ(delegate->rootViewController(), sync);
    EXPECT_EQ(sync->progressLable()->text(), QStringLiteral("100%"));

    delegate->loadMainPage();
    auto* shell = rootAs<QEVMainViewController>(delegate);
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(delegate->isMainPageRoot());
    delegate->loadMainPage();
    // Progress that arrives late must not take a user who is already on the shell back to the
    // progress screen.
    delegate->loadSycContactPage(0.3f);
    EXPECT_EQ(delegate->rootViewController(), shell);

    // The shell is not final for every call: going to the guest pages does replace it.
    delegate->loadVisitorMainPage();
    EXPECT_NE(rootAs<QEVVisitorMainViewController>(delegate), nullptr);
    EXPECT_FALSE(delegate->isMainPageRoot());
}

TEST_F(AppTest, ProgressShowsWholePercentCutTowardsZero)
{
    // 0.999 gives 99, so 100% is not shown before the end. 0.42f is stored slightly below 0.42:
    // times 100 it rounds to 42 in float, but in double it stays near 41.999999 and would be cut
    // to 41. The row therefore guards the type used in the calculation.
    const struct {
        float progress;
        const char* text;
    } cases[] = {{0.0f, "0%"}, {0.42f, "42%"}, {0.5f, "50%"}, {0.999f, "99%"}, {1.0f, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(QEVSyncUserDataViewController::progressText(c.progress), QLatin1String(c.text))
            << c.progress;
}

TEST_F(AppTest, SignOutShowsSignInWithTheDatabaseClosed)
{
    storeSignedInParent(3001);
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);
    QEVAppDelegate* delegate = launch();
    ASSERT_NE(rootAs<QEVMainViewController>(delegate), nullptr);
    ASSERT_NE(QEVSQLiteHandler::handler().db(), nullptr);
    // The counts are set above zero first; otherwise the zeros expected after the sign-out would
    // prove nothing.
    QEVAppMsgDataHandler::handler()->setUnreadStudyAppMsgCount(3);
    QEVAppMsgDataHandler::handler()->setUnreadFindAppMsgCount(2);

    QEVSetting::sharedSetting()->logout();
    flushDeletes();
    // The next account's learning and discovery tabs start without the old badges.
    EXPECT_EQ(QEVAppMsgDataHandler::handler()->unreadStudyAppMsgCount(), 0);
    EXPECT_EQ(QEVAppMsgDataHandler::handler()->unreadFindAppMsgCount(), 0);

    auto* login = rootAs<QEVLoginViewController>(delegate);
    ASSERT_NE(login, nullptr);
    // Without an open database, nothing can be read from or written to the old account's store
    // until the next sign-in.
    EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    EXPECT_EQ(QEVSetting::sharedSetting()->userId(), 0);
    EXPECT_FALSE(QEVMessageHandler::handler()->isConnected());
    // The sign-in screen offers the last account again.
    EXPECT_EQ(login->mobileTextField()->text(), QStringLiteral("13900000001"));
    EXPECT_EQ(login->passwordTextField()->text(), QStringLiteral("demo1234"));

    // The next start goes to sign-in, not to the shell.
    launch();
    // The running version is still stored, so this is no first start; the sign-in screen comes
    // from the sign-out having ended the auto-login.
    EXPECT_NE(rootAs<QEVLoginViewController>(m_delegate.get()), nullptr);
}

TEST_F(AppTest, OpenedURLsReachThePartnerHandlerAndWeChat)
{
    // Packs a partner request with the given app id into the text that goes into the URL's sid
    // parameter.
    auto sidOf = [](const char* appId) {
        QPHRequest request;
        request.type = 1;
        request.appID = QString::fromLatin1(appId);
        return request.sid();
    };
    // An empty text means no request is pending and "(unset)" means one without an app id, so the
    // two cases stay apart in a failure.
    auto pendingApp = [] {
        const auto& pending = QEVSupportAppHandler::handler()->pendingRequest();
        return pending ? pending->appID.value_or(QStringLiteral("(unset)")) : QString();
    };
    // The first URL comes with the launch itself, the later ones through openURL() on the running
    // client. Both ways have to reach the partner handler.
    QEVAppDelegate* delegate =
        launch(QUrl(QStringLiteral("falenparent://launch?sid=") + sidOf("first")));
    EXPECT_EQ(pendingApp(), QStringLiteral("first"));

    // A URL without a partner request leaves the pending one; WeChat's answer is returned.
    const QUrl wechat(m_platform->weChat->appId + QStringLiteral("://pay/?returnKey=1"));
    EXPECT_TRUE(delegate->openURL(wechat));
    EXPECT_FALSE(delegate->openURL(QUrl(QStringLiteral("https://example.invalid/page"))));
    EXPECT_EQ(pendingApp(), QStringLiteral("first"));

    // False although the request is taken over: the result tells whether WeChat accepted the URL,
    // not whether a partner request was found.
    EXPECT_FALSE(delegate->openURL(QUrl(QStringLiteral("falenparent://open?sid=") + sidOf("second"))));
    EXPECT_EQ(pendingApp(), QStringLiteral("second"));

    // WeChat's pay answer reaches the payment pages through the manager, after the companion
    // service has seen the URL.
    QString appWhenPosted;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVWXPayStateNotify), &context,
        [&](const QVariant&) { appWhenPosted = pendingApp(); });
    QEVWeChatResponse pay;
    pay.kind = QEVWeChatResponse::Kind::Pay;
    m_platform->weChat->queuedResponses = {pay};
    EXPECT_TRUE(delegate->openURL(QUrl(m_platform->weChat->appId
                                       + QStringLiteral("://pay/?returnKey=1&sid=") + sidOf("third"))));
    EXPECT_EQ(appWhenPosted, QStringLiteral("third"));
}

TEST_F(AppTest, PushTokenIsKeptInTheSettingsRecord)
{
    QEVAppDelegate* delegate = launch();
    // Registering comes first, as the token is delivered afterwards by the push service, here by
    // hand.
    delegate->registerForRemoteNotification();
    EXPECT_EQ(m_platform->push->registeredKinds, QList<int>{7});
    // 32 equal bytes that are not text in themselves; the record must give them back unchanged as
    // raw bytes.
    m_platform->push->deliverToken(QByteArray(32, '\x5a'));
    EXPECT_EQ(QEVSetting::sharedSetting()->deviceToken(), QByteArray(32, '\x5a'));
}

TEST_F(AppTest, TheSignInSpinnerEndsWhenTheRootChanges)
{
    QEVAppDelegate* delegate = launch();
    delegate->loadVisitorMainPage();
    UtilsUI::showWaitWithMessage(QStringLiteral("登录中..."));
    // Makes sure a spinner is there to begin with, so that its absence after the root change means
    // something.
    ASSERT_NE(QEVProgressHUD::lastIn(delegate->window()), nullptr);
    // Progress of 0 is enough, as it is the new root that ends the spinner and not the value.
    delegate->loadSycContactPage(0.0f);
    flushDeletes();
    EXPECT_EQ(QEVProgressHUD::lastIn(delegate->window()), nullptr);
}

TEST_F(AppTest, LeavingTheForegroundCancelsAnyRecording)
{
    launch();
    // Counts the cancels instead of noting that one came, so a state change reported twice would
    // show.
    struct Listener : FLAudioRecorderDelegate {
        void didCancelRecord() override { ++cancels; }
        int cancels = 0;
    } listener;
    FLAudioRecorder::shareRecorder()->setDelegate(&listener);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Nothing is recording: the chat screen still hears the cancel and resets its button.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationHidden);
    // The cancel may come after the signal has returned, so the test waits for it before it sends
    // the next state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.cancels == 1; }));
    Q_EMIT app->applicationStateChanged(Qt::ApplicationSuspended);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.cancels == 2; }));
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    // Becoming active must not cancel. The recorder's outstanding tasks are finished and the event
    // loop runs for 20 ms more, so a late cancel would be counted before the check.
    FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
    QTest::qWait(20);
    EXPECT_EQ(listener.cancels, 2);
}

TEST_F(AppTest, TheClientSoundsAndRecordsThroughTheMultimediaLibrary)
{
    // Puts the client's real services in place of the recording ones that the fixture set up.
    QEVAppDelegate::installPlatformServices();
    EXPECT_NE(dynamic_cast<QEVSoundEffectSounds*>(QEVPlatform::systemSounds().get()), nullptr);
    EXPECT_NE(dynamic_cast<QEVPulseSourceCapture*>(FLAudioDevices::createCapture().get()), nullptr);
    EXPECT_NE(dynamic_cast<QEVPulseSinkOutput*>(FLAudioDevices::createOutput().get()), nullptr);
    // Compared with what the machine has, so the test passes with or without a camera attached.
    EXPECT_EQ(QEVPlatform::camera()->isCameraAvailable(), QEVMultimediaCamera::hasVideoInput());
    // These settings outlive the test and the fixture's resetShared() does not touch them, so they
    // are cleared here. Otherwise later tests in the same process would get real devices.
    QEVPlatform::setCamera(nullptr);
    FLAudioDevices::setCaptureFactory({});
    FLAudioDevices::setOutputFactory({});
}

TEST_F(AppTest, TheStudyTabsPhotoQuestionLinkOpensThePhotoQuestionScreens)
{
    QEVAppDelegate* delegate = launch();
    auto* tab = new QEVStudyViewController();
    auto* nav = new QEVNavigationViewController(tab);
    // The tab is put in a stack that is the window's root, because the photo question screens are
    // presented from that stack.
    delegate->window()->setRootViewController(nav);
    tab->loadPhotoAnswerPage();
    // Animations are driven by hand in these tests, so presenting, and the dismissal further down,
    // are complete only after this call.
    m_animations->runPending();
    auto* stack = qobject_cast<QEVNavigationViewController*>(nav->presentedViewController());
    ASSERT_NE(stack, nullptr);
    auto* entry = qobject_cast<QEVMENLIOPhotoAnswerViewController*>(stack->topViewController());
    ASSERT_NE(entry, nullptr);
    // The entry screen is the first of its own stack, so going back from it has nothing to pop and
    // closes the whole stack.
    EXPECT_EQ(stack->viewControllers().size(), 1);
    EXPECT_EQ(entry->navigationLeftItem()->title(), QStringLiteral("取消"));
    entry->goBack();
    m_animations->runPending();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    // An empty factory undoes what the launch installed for the class, so the next test does not
    // inherit it.
    QEVStudyViewController::setPhotoAnswerFactory({});
}

// The window is the desktop's screen: 375 × 667 the first time, down to 320 × 480 and up to any
// size, and the next start opens at the size and place it was left at (a place no screen shows
// any more is left to the desktop).
TEST_F(AppTest, TheWindowOpensWhereItWasLeft)
{
    // Each launch makes a new delegate and window, so the pointer is taken anew every time and the
    // old one must not be used after the next launch.
    QEVWindow* window = launch()->window();
    EXPECT_EQ(window->size(), QSize(375, 667));
    // Both sides are below the minimum, so each is raised on its own: 200 to 320 and 300 to 480.
    window->resize(200, 300);
    EXPECT_EQ(window->size(), QSize(320, 480));
    window->resize(700, 880);
    window->move(40, 30);
    // Closing stores the frame, so size and place have to be set before it.
    window->close();

    window = launch()->window();
    EXPECT_EQ(window->size(), QSize(700, 880));
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    window->resize(500, 700);
    window->close();

    // Written after the close, so it replaces the 500 × 700 frame just stored. The order is x, y,
    // width, height: the size 600 × 800 is still used, while the place at -9000, -9000 is dropped.
    QEVUserDefaults::standardUserDefaults().setObject(QStringLiteral("-9000,-9000,600,800"),
                                                      QEVUserDefaults::kWindowFrameKey);
    window = launch()->window();
    EXPECT_EQ(window->size(), QSize(600, 800));
    EXPECT_NE(window->pos(), QPoint(-9000, -9000));
}
