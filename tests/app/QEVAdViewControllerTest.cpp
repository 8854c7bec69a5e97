// The start-up advert: the once-a-day rule, closing and opening, and the request against a small
// HTTP stand-in of the service that also serves the picture.
#include "AppTestSupport.h"
#include "support/DamagedPictures.h"

#include "foundation/Utils.h"
#include "screens/app/QEVAdViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using falen::test::AppTest;
using falen::test::flushDeletes;

namespace {

// Answers every request with the advert reply, except the picture's path.
class AdService : public QObject {
public:
    //! Serves a blue picture, or `picture` when it is given.
    explicit AdService(std::optional<QByteArray> picture = std::nullopt)
    {
        // No port is given, so the system picks a free one, and base() reads it back from the
        // server. Nothing has to be reserved beforehand.
        m_server.listen(QHostAddress::LocalHost);
        QImage blue(24, 32, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QBuffer buffer(&m_picture);
        buffer.open(QIODevice::WriteOnly);
        blue.save(&buffer, "PNG");
        // Tests whether a picture was given, not whether it holds bytes, so an empty array would
        // also take the place of the blue PNG.
        if (picture)
            m_picture = *picture;
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left. Each inner connection has its socket as context and ends with it.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int adRequests = 0;

private:
    // Runs whenever bytes arrive, possibly several times for one request. It gathers them per
    // socket and returns without a reply until the headers and the announced body are complete.
    void answer(QTcpSocket* socket)
    {
        m_pending[socket] += socket->readAll();
        const QByteArray& request = m_pending[socket];
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Lower-casing is for the search alone; the offset is then used on the original bytes. The
        // name with its colon is 15 characters long: for "Content-Length: 12" found at p, the line
        // ends at p + 18, so three characters (" 12") are cut out and trimmed to 12. Without the
        // header the body counts as empty.
        const qsizetype lengthAt = request.toLower().indexOf("content-length:");
        const qsizetype length = lengthAt < 0 ? 0
            : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15)
                  .trimmed()
                  .toLongLong();
        // The 4 is the blank line that ends the headers. With headerEnd at 100 and a length of 12,
        // the request is complete at 116 bytes.
        if (request.size() < headerEnd + 4 + length)
            return;
        QByteArray body;
        QByteArray type = "application/json";
        if (request.startsWith("GET /ad/image.png")) {
            body = m_picture;
            type = "image/png";
        } else {
            // Counts whatever is not a request for the picture, so a test expecting 1 also shows
            // that nothing else was asked of this address.
            ++adRequests;
            body = QStringLiteral(R"({"isOpen":1,"url":"%1/ad/page","imageUrl":"%1/ad/image.png"})")
                       .arg(base())
                       .toUtf8();
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // The socket closes after the written reply has gone out, and its disconnected signal then
        // deletes it. The buffer entry is dropped here because the key is a bare pointer, which a
        // later socket could have again. `request` refers into that entry and must not be used
        // after the removal.
        socket->disconnectFromHost();
        m_pending.remove(socket);
    }
    QTcpServer m_server;
    QByteArray m_picture;
    // Bytes received so far by socket, as a request can come in pieces.
    QHash<QTcpSocket*, QByteArray> m_pending;
};

class AdTest : public AppTest {
protected:
    // Starts a client with a signed-in parent whose HTTP address is the given service. The old
    // delegate goes first, then the address is set and the shared instances are dropped, and only
    // then does the new delegate launch, so its start-up requests already reach the service. The
    // service has to stay alive while the test waits for replies.
    QEVAdViewController* showShellWith(AdService& service)
    {
        storeSignedInParent(3001);
        // Marks the running version as already started. Otherwise the launch would count as the
        // first of a new version, forget the stored parent and show the sign-in screen instead of
        // the shell.
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        m_delegate.reset();
        flushDeletes();
        FalenConfig::instance().set(QStringLiteral("server/httpBase"), service.base());
        QEVMessageHandler::resetForTesting();
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        m_delegate = std::make_unique<QEVAppDelegate>();
        m_delegate->didFinishLaunching();
        return QEVAdViewController::sharedInstance();
    }
    // The day the advert was last marked as seen, as yyyyMMdd, or an empty string when none is
    // marked.
    static QString storedDay()
    {
        return QEVUserDefaults::standardUserDefaults().stringForKey(
            QEVUserDefaults::kLastOpenAdDateKey);
    }
};

} // namespace

TEST(AdDayRuleTest, AskedAgainOnlyAfterTheMarkedDay)
{
    // The cases are read against 14 December 2026: the same day and a later one hold the request
    // back, the day before lets it through. An empty or unreadable mark counts as no mark.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 30));
    const struct {
        const char* stored;
        bool ask;
    } cases[] = {{"", true}, {"20261214", false}, {"20261213", true}, {"20261215", false},
                 {"garbage", true}};
    for (const auto& c : cases)
        EXPECT_EQ(QEVAdViewController::shouldRequestAd(QString::fromLatin1(c.stored), now), c.ask)
            << c.stored;
}

TEST_F(AdTest, ShownOverTheShellWhenThePictureArrivesAndClosedForTheDay)
{
    AdService service;
    QEVAdViewController* ad = showShellWith(service);
    auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(ad->parentWidget(), shell);
    // The reply and the picture are two separate requests, so the test waits for the reply first
    // and then for the advert to become visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ad->repliesHandled() >= 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ad->isHidden(); }, 2000));
    EXPECT_EQ(ad->geometry(), QRect(0, 0, 375, 667));
    // Showing the advert does not use up the day; the mark is written when it is closed below.
    EXPECT_EQ(storedDay(), QString());

    ad->hidenAd();
    EXPECT_TRUE(ad->isHidden());
    EXPECT_EQ(storedDay(), Utils::stringFromDate(QEVClock::now(), QStringLiteral("yyyyMMdd")));

    // The same day, a new shell does not ask again.
    m_delegate->loadLoginPage();
    // The sign-in page took the old shell's place, so this builds a new one, which would ask again
    // but for the mark.
    m_delegate->loadMainPage();
    // Gives a request that should not be made the time to arrive, as the count below would
    // otherwise be read too early.
    QTest::qWait(50);
    EXPECT_EQ(service.adRequests, 1);
}

TEST_F(AdTest, TappingThePictureOpensTheAdvertPage)
{
    AdService service;
    QEVAdViewController* ad = showShellWith(service);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ad->isHidden(); }, 10000));
    // Opening the advert also hides it and marks the day, just as closing it does.
    ad->pictureButton()->click();
    EXPECT_TRUE(ad->isHidden());
    QEVNavigationViewController* nav = UtilsUI::navigationController();
    ASSERT_NE(nav, nullptr);
    auto* web = qobject_cast<QEVWebViewController*>(nav->topViewController());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->showActionButton());
    // The advert is the service's own page: it opens with the user's token.
    EXPECT_TRUE(web->url().path().startsWith(QStringLiteral("/ad/page/sid/")));
    EXPECT_FALSE(storedDay().isEmpty());
}

TEST_F(AdTest, APictureThatDoesNotLoadShowsNothingAndMarksNoDay)
{
    // Damaged pictures are looked at off the main thread, so the window stays responsive.
    namespace pictures = falen::test::pictures;
    // The last two are small files that announce huge contents: a text chunk of 0x24000025 =
    // 603,979,813 bytes, and a header of 30000 × 30000, which is 900 million pixels or 3.6 GB at
    // four bytes each.
    const pictures::Case cases[] = {
        {"not-a-picture", QByteArray("not a picture")},
        {"png-text-length-600-MB", pictures::pngWithTextLength(0x24000025u)},
        {"png-30000-square-header", pictures::png({}, 30000, 30000)},
    };
    for (const pictures::Case& c : cases) {
        // The loader is replaced before the spy is attached, so the spy listens to the instance
        // this round uses and counts its pictures alone.
        QEVImageLoader::resetForTesting();
        QSignalSpy decoded(QEVImageLoader::shared(), &QEVImageLoader::pictureDecoded);
        AdService service(c.bytes);
        QEVAdViewController* ad = showShellWith(service);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ad->repliesHandled() >= 1; }, 10000)) << c.name;
        QCoreApplication::processEvents();
        EXPECT_TRUE(ad->isHidden()) << c.name;
        EXPECT_EQ(storedDay(), QString()) << c.name;
        // One decoding must have been reported. Without this, a picture that was never fetched
        // would also leave the advert hidden and pass.
        ASSERT_EQ(decoded.size(), 1) << c.name;
        EXPECT_TRUE(decoded.first().at(2).toBool()) << c.name;
    }
}

// The tab bar lays itself out again on every tab switch and resize; the advert over the shell
// stays above it.
TEST_F(AdTest, StaysAboveTheTabBarWhenTheShellLaysOutAgain)
{
    AdService service;
    QEVAdViewController* ad = showShellWith(service);
    auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ad->isHidden(); }, 10000));
    // Qt stacks sibling widgets in the order of the parent's child list, the last on top, so a
    // higher index means drawn above.
    const auto adAboveBar = [&] {
        const QObjectList& children = shell->children();
        return children.indexOf(ad) > children.indexOf(shell->tabBar());
    };
    EXPECT_TRUE(adAboveBar());
    shell->setSelectedIndex(2);
    EXPECT_TRUE(adAboveBar());
    // One pixel less is enough for a resize; sendPostedEvents() then delivers the layout requests
    // that were queued by it.
    shell->resize(shell->width(), shell->height() - 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(adAboveBar());
    const QPoint middleOfBar = shell->tabBar()->geometry().center();
    // childAt() gives the innermost visible child, which may be a button within the advert, so
    // descendants of the advert count as well.
    QWidget* hit = shell->childAt(middleOfBar);
    EXPECT_TRUE(hit == ad || ad->isAncestorOf(hit)) << (hit ? hit->metaObject()->className() : "");
    // The screens of the tabs stay below the bar.
    const QObjectList& children = shell->children();
    for (QEVViewController* tab : shell->viewControllers())
        EXPECT_LT(children.indexOf(tab), children.indexOf(shell->tabBar()));
}

TEST_F(AdTest, CloseButtonShowsItsHighlightedPictureWhilePressed)
{
    QEVAdViewController* ad = QEVAdViewController::sharedInstance();
    QPushButton* close = ad->closeButton();
    ASSERT_NE(close, nullptr);
    const QSize size(40, 40);
    // Both sides are drawn from an icon at the same 40 × 40 size, so the images can be compared
    // pixel by pixel.
    const auto shown = [&] { return close->icon().pixmap(size).toImage(); };
    const auto picture = [&](const char* name) {
        return QIcon(QEVImages::named(QString::fromLatin1(name))).pixmap(size).toImage();
    };
    // If the two pictures were equal, the comparisons below would hold without the button ever
    // changing.
    ASSERT_NE(picture("AdCloseButton"), picture("AdCloseButtonHL"));
    EXPECT_EQ(shown(), picture("AdCloseButton"));
    // The signals are emitted directly, so this checks what the button does on them and needs
    // neither a shown window nor a pointer.
    emit close->pressed();
    EXPECT_EQ(shown(), picture("AdCloseButtonHL"));
    emit close->released();
    EXPECT_EQ(shown(), picture("AdCloseButton"));
}
