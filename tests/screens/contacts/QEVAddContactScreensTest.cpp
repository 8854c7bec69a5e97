// Adding a contact by phone in the signed-in client, against a stand-in message server that
// records the requests and answers the search as the test says.
#include "screens/contacts/ContactScreenTestSupport.h"

#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVAddContactWithPhoneViewController.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactSearchedViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QLineEdit>

using falen::test::ContactScreenTest;
using falen::test::StandInServer;
using falen::test::StoredPerson;

namespace {

// Commands the client sends: the search by number, answered with 0x1208, and the add request,
// answered with 0x1210.
constexpr qint16 kSearch = 0x1207;
constexpr qint16 kAddRequest = 0x1209;

// The parts of a search reply that the tests vary; the avatar address and name are the same for
// everyone. `exist` tells that the server already counts the user as a contact, and `check` that
// an add request must first ask for a greeting.
struct Found {
    qint64 guest;
    qint8 sex;
    const char* signature;
    bool exist;
    bool check;
};

// Builds a successful search reply. The fields carry no names in the packet, so the order of the
// appends is the format: moving one makes the client read the wrong values.
QEVMessagePacket searchReply(const Found& f)
{
    QEVMessagePacket reply = StandInServer::reply(0x1208);
    reply.appendLong(f.guest);
    reply.appendUTF8String(QStringLiteral("http://127.0.0.1:9/a.jpg"));
    reply.appendUTF8String(QStringLiteral("赵雪妈妈"));
    reply.appendByte(f.sex);
    reply.appendByte(2);
    reply.appendUTF8String(QString::fromUtf8(f.signature));
    reply.appendByte(f.exist ? 1 : 0);
    reply.appendByte(f.check ? 1 : 0);
    return reply;
}

// Starts each test signed in, with one parent (3002) in the address book and the search screen on
// top of the first tab's stack. Whether a found user is 3002 or someone else decides which profile
// opens.
class AddContactScreensTest : public ContactScreenTest {
protected:
    void SetUp() override
    {
        ContactScreenTest::SetUp();
        launchSignedIn({{.id = 3002, .type = ContactType::Parent, .name = "zhanghuababa"}});
        m_screen = new QEVAddContactWithPhoneViewController();
        m_nav->pushViewController(m_screen, false);
        QCoreApplication::processEvents();
    }

    //! Types the number and taps "查找".
    void search(const QString& number)
    {
        // Returns once the pending events are handled. The server's reply may still be on its way
        // then, so callers wait for an alert or a pushed screen instead of checking at once.
        m_screen->textField()->setText(number);
        m_screen->searchButton()->click();
        QCoreApplication::processEvents();
    }
    // Takes the newest alert: returns its message and dismisses it, so that the next check starts
    // without it. With no alert showing the result is a null string, which fails a comparison with
    // an expected text.
    QString alertText()
    {
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        if (alerts.isEmpty())
            return {};
        QEVAlertView* alert = alerts.last();
        const QString text = alert->message();
        alert->dismissWithClickedButtonIndex(0);
        return text;
    }
    void backToSearch()
    {
        // The second condition ends the loop at the root, so a stack that has lost the search
        // screen cannot keep it running.
        while (m_nav->topViewController() != m_screen && m_nav->viewControllers().size() > 1)
            m_nav->popViewController(false);
        QCoreApplication::processEvents();
    }
    template <typename Screen> Screen* pushed()
    {
        // The single `=` in the condition below is meant: each poll stores the cast's result, and
        // a non-null one ends the wait. On a timeout null is returned, which callers must assert
        // on before using the screen.
        Screen* screen = nullptr;
        (void)QTest::qWaitFor([&] { return (screen = qobject_cast<Screen*>(m_nav->topViewController())); });
        return screen;
    }

    // Also marks the place in the stack that `backToSearch` pops to.
    QEVAddContactWithPhoneViewController* m_screen = nullptr;
};

} // namespace

TEST_F(AddContactScreensTest, BadNumbersNeverReachTheServer)
{
    EXPECT_EQ(m_screen->title(), QStringLiteral("查找号码"));
    EXPECT_EQ(m_screen->textField()->placeholderText(), QStringLiteral("请输入手机号"));
    // Nothing typed, twelve digits (one more than a mobile number) and a text with a letter. The
    // empty field has its own message; the other two share one.
    const QList<std::pair<QString, QString>> cases = {
        {"", "输入内容不能为空"}, {"139000000031", "请输入手机号"}, {"1390000a", "请输入手机号"}};
    for (const auto& [text, alert] : cases) {
        search(text);
        EXPECT_EQ(alertText(), alert) << qPrintable(text);
    }
    // Gives a request sent by mistake time to arrive. Without the pause a count of zero could just
    // mean that it was still in flight.
    QTest::qWait(50);
    EXPECT_EQ(m_server.count(kSearch), 0);
}

TEST_F(AddContactScreensTest, AFoundUserOpensTheRightProfile)
{
    // A refusal shows the server's text and leaves the screen as it was.
    m_server.on(kSearch, [&](QEVMessagePacket&) {
        // The second argument, 1, makes this a refusal, and the text to show is then its only
        // field. The successful replies below leave that argument out.
        QEVMessagePacket refused = StandInServer::reply(0x1208, 1);
        refused.appendUTF8String(QStringLiteral("该用户不存在"));
        m_server.send(refused);
    });
    search(QStringLiteral("13900000009"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QEVAlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(alertText(), QStringLiteral("该用户不存在"));
    EXPECT_EQ(m_nav->topViewController(), m_screen);

    // A reply cut short is a failure too, never half a profile.
    m_server.on(kSearch, [&](QEVMessagePacket&) {
        // Only the first of the eight fields `searchReply` writes, so reading runs out at the
        // avatar address.
        QEVMessagePacket cut = StandInServer::reply(0x1208);
        cut.appendLong(3003);
        m_server.send(cut);
    });
    search(QStringLiteral("13900000003"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QEVAlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(alertText(), QStringLiteral("查找失败：服务器的回复无效"));
    EXPECT_EQ(m_nav->topViewController(), m_screen);

    // In the address book and a contact on the server: the ordinary profile.
    m_server.on(kSearch, [&](QEVMessagePacket&) {
        // 3002 is the person `SetUp` stored, so the client can show its own record.
        m_server.send(searchReply({3002, 1, "", true, false}));
    });
    search(QStringLiteral("13900000002"));
    ASSERT_NE(pushed<QEVContactDetailViewController>(), nullptr);
    backToSearch();

    // A contact on the server the local book lacks: the found profile.
    m_server.on(kSearch, [&](QEVMessagePacket&) {
        // 3003 was never stored. The server calls it a contact, yet the client has no record to
        // show and must use the reply.
        m_server.send(searchReply({3003, 2, "一句话", true, false}));
    });
    search(QStringLiteral("13900000003"));
    auto* found = pushed<QEVContactSearchedViewController>();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->protocol().guest, 3003);
    // The found user also becomes the handler's current contact, built from the reply. Its state
    // is `Requested` even though the reply said `exist`.
    auto current =
        std::dynamic_pointer_cast<QEVContactUser>(QEVContactDataHandler::handler()->currentContact());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->contactID, 3003);
    EXPECT_EQ(current->contactFriendState, FriendState::Requested);
}

TEST_F(AddContactScreensTest, FriendRequestAsksForAGreetingOnlyWhenWanted)
{
    EXPECT_EQ(QEVContactSearchedViewController::signatureRowHeight(QStringLiteral("一行")), 64);
    // Forty wide characters do not fit on one line, so the row must grow past its one-line height
    // of 64.
    EXPECT_GT(QEVContactSearchedViewController::signatureRowHeight(QString(40, QChar(0x5B57))),
              64);

    // The order matters: the round with a greeting runs last and leaves its profile on top of the
    // stack, where the checks after the loop pick it up.
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        backToSearch();
        // `check` is captured by value because the handler stays registered after this round's
        // variable is gone.
        m_server.on(kSearch, [&, check](QEVMessagePacket&) {
            m_server.send(searchReply({3003, 2, "天天向上", false, check}));
        });
        search(QStringLiteral("13900000003"));
        auto* found = pushed<QEVContactSearchedViewController>();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->title(), QStringLiteral("个人资料"));
        auto* name = found->profileHeaderView()->findChild<QLabel*>(QStringLiteral("nameLabel"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("赵雪妈妈"));
        EXPECT_EQ(found->table()->rectForRowAtIndexPath({0, 0}).height(), 64);
        if (!check) {
            EXPECT_TRUE(screenshot(QStringLiteral("found-profile.png")));
        }
        // The server keeps counting across rounds, so the second round must wait for two requests,
        // not for one that is already there.
        const int before = m_server.count(kAddRequest);
        found->addButton()->click();
        QCoreApplication::processEvents();
        if (check) {
            ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
            QEVAlertView* alert = QEVAlertView::visibleAlerts().first();
            EXPECT_EQ(alert->title(), QStringLiteral("添加联系人"));
            EXPECT_EQ(alert->message(), QStringLiteral("打个招呼吧，对方确认后就可以添加为联系人"));
            alert->textField()->setText(QStringLiteral("我是李明妈妈"));
            EXPECT_TRUE(screenshot(QStringLiteral("found-profile-greeting.png")));
            // Button 1 sends the request with the text typed above.
            alert->dismissWithClickedButtonIndex(1);
        } else {
            EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
        }
        ASSERT_TRUE(serverGot(kAddRequest, before + 1));
        QEVMessagePacket request = m_server.requests(kAddRequest).last();
        // The request holds the user's id and then the greeting, which is sent as an empty string
        // when none was asked for.
        EXPECT_EQ(request.readLong(), 3003);
        EXPECT_EQ(request.readUTF8String(), check ? QStringLiteral("我是李明妈妈") : QString());
    }

    // A refusal keeps the profile open with the server's text; an acceptance goes to the root.
    auto* found = qobject_cast<QEVContactSearchedViewController*>(m_nav->topViewController());
    ASSERT_NE(found, nullptr);
    // Sent without a new request: the client handles 0x1210 whenever it arrives. The refusal
    // appears as a note in the key window, not as an alert.
    QEVMessagePacket refused = StandInServer::reply(0x1210, 2);
    refused.appendUTF8String(QStringLiteral("对方已是您的好友"));
    m_server.send(refused);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::shownNote(QEVWindow::keyWindow()) == QStringLiteral("对方已是您的好友"); }));
    EXPECT_EQ(m_nav->topViewController(), found);
    // One screen left means that the search screen was popped along with the profile.
    m_server.send(StandInServer::reply(0x1210));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_nav->viewControllers().size() == 1; }));
}
