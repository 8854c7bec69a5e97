// The account screens behind "我" on their own: the child's class rows, the motto editor's limit
// and input filter, the red-flower pages and the points replies.
#include "app/AppTestSupport.h"
#include "connection/StandInServer.h"

#include "connection/QEVConnectionTransport.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/QEVReplyWait.h"
#include "model/models/QEVConversationListBuilder.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/settings/QEVFlowerInfoViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "screens/settings/QEVModifySignViewController.h"
#include "screens/settings/QEVScoresViewController.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using Sign = QEVModifySignViewController;

namespace {

TEST(QEVUserChildRows, ClassesSplitOnCommasWithDashesAsLineBreaks)
{
    const struct {
        const char* info;
        QStringList rows;
    } cases[] = {
        {"", {""}},
        {"一年级(1)班", {"一年级(1)班"}},
        {"一年级(1)班,兴趣班", {"一年级(1)班", "兴趣班"}},
        {"奥维亚一小-一年级(1)班,兴趣班", {"奥维亚一小\n一年级(1)班", "兴趣班"}},
        {"a-b-c", {"a\nb\nc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QEVUserChildViewController::classRows(QString::fromUtf8(c.info)), c.rows)
            << c.info;
}

TEST(QEVModifySign, InputFilterCountAndLimitText)
{
    const struct {
        QString replacement;
        Sign::InputAction action;
    } cases[] = {
        {QString(), Sign::InputAction::Accept},
        {QStringLiteral("\n"), Sign::InputAction::CloseKeyboard},
        {QStringLiteral("好"), Sign::InputAction::Accept},
        {QStringLiteral("a\n"), Sign::InputAction::Accept},
        {QStringLiteral("😀"), Sign::InputAction::AppendEmojiMark},
        {QStringLiteral("😀好"), Sign::InputAction::AppendEmojiMark},
        {QString(QChar(0x2028)), Sign::InputAction::Accept},
        {QString(QChar(0xE000)), Sign::InputAction::AppendEmojiMark},
        {QString(QChar(0x0001)), Sign::InputAction::AppendEmojiMark},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign::inputAction(c.replacement), c.action) << c.replacement.toStdString();

    EXPECT_EQ(Sign::remainingCount(QString(30, u'字')), 0);
    EXPECT_EQ(Sign::remainingCount(QString(31, u'字')), -1);
    // An emoji counts as the two units the service counts.
    EXPECT_EQ(Sign::remainingCount(QStringLiteral("😀")), 28);
    EXPECT_EQ(Sign::tooLongMessage(QStringLiteral("成长宣言")), QStringLiteral("成长宣言不能超过30个字"));
}

TEST(QEVScores, ValuesFromReplies)
{
    const struct {
        const char* body;
        const char* current;
        const char* exchangeable;
    } cases[] = {
        {R"({"markNum":120,"oldscore":"80"})", "120", "80"},
        {R"({"markNum":"35"})", "35", ""},
        {R"({"markNum":null,"oldscore":[1]})", "", ""},
        {"<html>", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto scores = QEVScoresViewController::scoresFromReply(QByteArray(c.body));
        EXPECT_EQ(scores.current, QString::fromUtf8(c.current)) << c.body;
        EXPECT_EQ(scores.exchangeable, QString::fromUtf8(c.exchangeable)) << c.body;
    }
}

//! A screen shown alone in a phone-sized window, with the shared instances fresh.
class AccountScreenTest : public falen::test::ScreenWindowTest {
protected:
    //! The parent signed in on a connection to a stand-in of the service, which takes what the
    //! screens ask and answers only the login: the test answers for it.
    void connectSignedIn()
    {
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.port()));
        storeSignedInParent(3001);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        launch();
        ASSERT_TRUE(waitForSignIn());
    }
    //! Waits for the connection to sign in and for the shell behind the screens to take it in:
    //! each sign-in reads the address book again, and the conversation list is rebuilt from it
    //! off the main thread, so it may land on screen well after the reply.
    bool waitForSignIn()
    {
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        auto* nav = shell ? qobject_cast<QEVNavigationViewController*>(
                                shell->viewControllers().value(0))
                          : nullptr;
        auto* list = nav ? qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0))
                         : nullptr;
        if (!list)
            return false;
        QEVConversationListBuilder* builder = list->builder();
        const quint64 builds = builder->buildCount();
        return waitForLoginReply() && QTest::qWaitFor([builder, builds] {
                   return builder->buildCount() > builds && !builder->hasWork();
               });
    }
    static void postPage(int count)
    {
        auto page = std::make_shared<QEVSafflowerRecordsProtocol>();
        page->length = qint8(count);
        if (count > 0) {
            QStringList texts;
            QList<QDateTime> dates;
            for (int i = 0; i < count; ++i) {
                texts << QStringLiteral("小红花 %1").arg(i);
                dates << QDateTime::fromSecsSinceEpoch(1700000000 - i);
            }
            page->contents = texts;
            page->dates = dates;
        }
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVNotifyQEVSafflowerRecords), page);
    }
    falen::test::StandInServer m_server;
};

//! Counts the sign-in pages asked for.
class SignInRouter final : public QEVAppRouter {
public:
    void loadLoginPage() override { ++loginPages; }
    void loadMainPage() override {}
    void loadSycContactPage(float) override {}
    void showSyncFailure(const QString&) override {}
    void loadVisitorMainPage() override {}
    void registerForRemoteNotification() override {}
    bool isMainPageRoot() const override { return false; }
    int loginPages = 0;
};

TEST_F(AccountScreenTest, MeScreenWaitsForItsViewAndLeadsAGuestToSignIn)
{
    // A new avatar before the tab was ever shown builds nothing.
    QEVMeViewController me;
    QEVSetting::sharedSetting()->setAvatarURL(QStringLiteral("http://127.0.0.1:9/a.jpg"));
    QEVSetting::sharedSetting()->setTopicCount(3);
    EXPECT_FALSE(me.isViewLoaded());

    SignInRouter router;
    QEVAppRouter::setRouter(&router);
    QEVSetting::sharedSetting()->setUserId(3001);
    EXPECT_EQ(me.leftBarButtonItem(), nullptr);
    QEVSetting::sharedSetting()->setUserId(0);
    QEVBarButtonItem* back = me.leftBarButtonItem();
    ASSERT_NE(back, nullptr);
    Q_EMIT back->triggered();
    EXPECT_EQ(router.loginPages, 1);
    QEVAppRouter::setRouter(nullptr);
}

TEST_F(AccountScreenTest, FlowerPagesKeepTheFooterWhileFullAndEndOnAShortOne)
{
    const struct {
        const char* what;
        QList<int> pages;
        int rows;
        bool footerAtEnd;
    } cases[] = {
        {"45 records", {20, 20, 5}, 45, false},
        {"exactly 20: the empty second page ends it", {20, 0}, 20, false},
        {"an empty first page", {0}, 0, false},
        {"two full pages so far", {20, 20}, 40, true},
    };
    ASSERT_NO_FATAL_FAILURE(connectSignedIn());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* flowers = new QEVFlowerInfoViewController(3001);
        show(flowers);
        EXPECT_EQ(QEVFlowerInfoViewController::positionOfPage(flowers->page()), 0);
        EXPECT_TRUE(flowers->isLoading());
        for (int count : c.pages)
            postPage(count);
        EXPECT_FALSE(flowers->isLoading());
        EXPECT_EQ(flowers->modelArray().size(), c.rows);
        EXPECT_EQ(flowers->table()->numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(flowers->page(), 1 + int(c.pages.size()));
        EXPECT_EQ(flowers->canLoadMore(), c.footerAtEnd);
        EXPECT_EQ(flowers->table()->tableFooterView() != nullptr, c.footerAtEnd);
        m_window.reset();
        falen::test::flushDeletes();
    }
    EXPECT_EQ(QEVFlowerInfoViewController::positionOfPage(3), 40);
}

TEST_F(AccountScreenTest, AFailedFlowerPageClearsTheLoadingMarks)
{
    ASSERT_NO_FATAL_FAILURE(connectSignedIn());
    auto* flowers = new QEVFlowerInfoViewController(3001);
    show(flowers);
    postPage(20);
    flowers->loadMore();
    ASSERT_TRUE(flowers->isLoadingMore());
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifyQEVSafflowerRecordsFailed), QStringLiteral("没有权限"));
    EXPECT_FALSE(flowers->isLoading());
    EXPECT_FALSE(flowers->isLoadingMore());
    EXPECT_TRUE(flowers->canLoadMore());
    EXPECT_EQ(flowers->page(), 2);
    EXPECT_EQ(falen::test::shownNote(flowers), QStringLiteral("没有权限"));
    flowers->loadMore();
    EXPECT_TRUE(flowers->isLoading());

    // A page the service leaves unanswered, and one that cannot be sent, end their wait too.
    m_timeline->advance(QEVReplyWait::kDefaultTimeoutMs + 100);
    EXPECT_FALSE(flowers->isLoading());
    EXPECT_TRUE(flowers->canLoadMore());
    EXPECT_EQ(falen::test::shownNote(flowers), QString::fromUtf8(QEVReplyWait::kTimeoutText));
    m_server.drop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }));
    flowers->loadMore();
    EXPECT_FALSE(flowers->isLoading());
    EXPECT_EQ(falen::test::shownNote(flowers), QString::fromUtf8(QEVReplyWait::kNotConnectedText));

    // The connection comes back after its wait, and the shell takes the sign-in, before the
    // screens are left to rest: the clock the rest check runs would bring it at the check's end.
    m_timeline->advance(QEVMessageHandler::handler()->transport().reconnectDelayForTesting());
    ASSERT_TRUE(waitForSignIn());
}

TEST_F(AccountScreenTest, MottoEditorFiltersCountsAndRefusesPastTheLimit)
{
    QEVSetting::sharedSetting()->setSignature(QStringLiteral("天天向上"));
    auto* editor = new Sign(Sign::kGrowthMotto);
    show(editor);
    QPlainTextEdit* text = editor->contentTextView();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([text] { return text->hasFocus(); }, 2000));
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("26"));

    // An emoji typed at the start, in the middle or at the end: the mark goes to the end.
    const struct {
        int cursor;
    } places[] = {{0}, {2}, {-1}};
    QString expected = QStringLiteral("天天向上");
    for (const auto& place : places) {
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(place.cursor < 0 ? int(text->toPlainText().size()) : place.cursor);
        text->setTextCursor(cursor);
        falen::test::typeText(text, QStringLiteral("😀"));
        expected += QStringLiteral("[表情]");
        EXPECT_EQ(text->toPlainText(), expected) << place.cursor;
    }
    // The return key closes the keyboard and adds no line.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(text->hasFocus());
    EXPECT_EQ(text->toPlainText(), expected);

    // 31 units: the count turns red at -1, and saving says why and sends nothing.
    text->setPlainText(QString(31, u'好'));
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("-1"));
    EXPECT_TRUE(editor->countLabel()->styleSheet().contains(QStringLiteral("red")));
    editor->goSave();
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(), QStringLiteral("成长宣言不能超过30个字"));
    EXPECT_FALSE(editor->pendingText().has_value());
    QEVAlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0);

    // 30 units go to the service; without a connection nothing is sent: the editor says so,
    // keeps the text and the record keeps the old motto.
    text->setPlainText(QString(30, u'好'));
    EXPECT_EQ(editor->countLabel()->text(), QStringLiteral("0"));
    EXPECT_FALSE(editor->countLabel()->styleSheet().contains(QStringLiteral("red")));
    editor->goSave();
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().at(0)->message(), QStringLiteral("没有连接网络"));
    QEVAlertView::visibleAlerts().at(0)->dismissWithClickedButtonIndex(0);
    EXPECT_FALSE(editor->pendingText().has_value());
    EXPECT_EQ(text->toPlainText(), QString(30, u'好'));
    EXPECT_EQ(QEVSetting::sharedSetting()->signature(), QStringLiteral("天天向上"));
}

} // namespace
