// Adding a contact by phone in the running client against the local service: the demo parent
// finds a parent of another class by number and sends a friend request with a greeting; the
// addressee, signed in on a bare connection, receives it.
#include "EndToEndTest.h"

#include "devserver/DevRawClient.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "screens/app/QEVAdViewController.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVAddContactWithPhoneViewController.h"
#include "screens/contacts/QEVContactSearchedViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVNavigationViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using falen::devserver::test::RawClient;
using falen::devserver::test::signedInClient;
using falen::test::EndToEndTest;

namespace {

constexpr qint64 kAddressee = 3003; // 赵雪妈妈, of the other class
const QString kGreeting = QStringLiteral("您好，我是李明妈妈");

class AddContactEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        m_keepAdvert = true;
        ASSERT_NO_FATAL_FAILURE(startServer());
    }
};

//! The verify text of the friend request pushed to a bare connection within the time.
std::optional<QString> nextRequestPush(RawClient& client, qint64 from)
{
    for (int i = 0; i < 20; ++i) {
        std::optional<QEVMessagePacket> packet = client.next();
        if (!packet)
            return std::nullopt;
        if (packet->readShort() != 0x1224 || packet->readShort() != 0)
            continue;
        QEVContactParentProtocol book;
        book.clientUnpackImpl(*packet);
        for (const auto& parent : book.parents.value_or(QList<QEVContactParentProtocolParent>())) {
            if (parent.parentID == from)
                return parent.parentVerifyText;
        }
    }
    return std::nullopt;
}

} // namespace

TEST_F(AddContactEndToEndTest, FoundByNumberAndAskedWithAGreeting)
{
    // The addressee asks for a greeting with every request, can be found by number, and is
    // online.
    std::unique_ptr<RawClient> addressee =
        signedInClient(m_server->tcpPort(), kAddressee, QStringLiteral("parent3003"));
    ASSERT_NE(addressee, nullptr);
    QEVMessagePacket privacy = RawClient::request(0x1235);
    privacy.appendByte(1);
    privacy.appendByte(1);
    privacy.appendByte(0);
    addressee->send(privacy);

    launch();
    ASSERT_NE(signInScreen(), nullptr);
    ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
    // The start-up advert, when it comes, is closed as a parent would.
    QEVAdViewController* ad = QEVAdViewController::sharedInstance();
    if (QTest::qWaitFor([&] { return ad->isVisible() && ad->closeButton(); }, 3000)) {
        tap(ad->closeButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ad->isVisible(); }));
    }
    auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
    ASSERT_NE(shell, nullptr);
    auto* nav = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0));
    ASSERT_NE(nav, nullptr);

    // No screen of the client opens the search yet: it goes onto the first tab.
    auto* search = new QEVAddContactWithPhoneViewController();
    search->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(search, false);
    QCoreApplication::processEvents();
    QTest::keyClicks(search->textField(), QStringLiteral("13900000003"));
    tap(search->searchButton());

    QEVContactSearchedViewController* found = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        found = qobject_cast<QEVContactSearchedViewController*>(nav->topViewController());
        return found != nullptr;
    }, 10000));
    EXPECT_EQ(found->protocol().guest, kAddressee);
    EXPECT_FALSE(found->protocol().bExist);
    EXPECT_TRUE(found->protocol().bAddFriendCheck);
    QTest::qWait(400); // the push animation
    EXPECT_TRUE(found->window()->grab().save(falen::test::screenshotDirectory()
                                             + QStringLiteral("/e2e-found-profile.png")));

    tap(found->addButton());
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    QEVAlertView* ask = QEVAlertView::visibleAlerts().first();
    falen::test::typeText(ask->textField(), kGreeting);
    tap(ask->buttonAt(1));

    // Accepted: back to the tab's root; the addressee hears of it with the greeting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }, 10000));
    const std::optional<QString> greeting = nextRequestPush(*addressee, 3001);
    ASSERT_TRUE(greeting.has_value());
    EXPECT_EQ(*greeting, kGreeting);
}
