// The client as a new user meets it on a desktop without a webcam, a microphone, a dialler or a
// web browser (the CI machine is one): the platform services the client installs for itself,
// the desktop's scheme registry in folders of the test's own, every tap through the window.
// Each action either works or says why not, in Chinese: the camera entries, the album for the
// avatar and for a photo question, calls, the companion app's download page, hold-to-talk and a
// sign-in that cannot reach the service.
#include "EndToEndTest.h"
#include "MessageLinks.h"
#include "screens/media/ImagePickerTestSupport.h"

#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPlatform.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"
#include "screens/media/QEVImagePickerTurnedPanel.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/photoanswer/QEVMENLIOAnswerDetailViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "sound/QEVPulseSourceCapture.h"
#include "support/PhonePictures.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWebEngineView.h"
#include "ui/platform/QEVMultimediaCamera.h"
#include "voice/FLAudioDevices.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QWebEngineView>

using falen::test::EndToEndTest;
using falen::test::WindowPointer;

namespace {

constexpr int kWaitMs = 30000;
constexpr int kStudyTab = 2;
constexpr int kMeTab = 4;
constexpr qint64 kTeacher = 2001;

class DesktopStandInsTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        m_desktop.emplace();
        // What main() installs: the desktop's camera, audio and URL handlers.
        QEVAppDelegate::installPlatformServices();
        QEVWebView::setFactory({});
    }
    void TearDown() override
    {
        for (QEVActionSheet* sheet : QEVActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        EndToEndTest::TearDown();
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
        FLAudioDevices::setCaptureFactory({});
        FLAudioDevices::setOutputFactory({});
        QEVImagePickerManager::resetForTesting();
        m_desktop.reset();
    }

    //! The demo school without its advert, the demo parent signed in on the sign-in screen.
    bool signIn()
    {
        startServer(falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("desk.json")));
        launch();
        return signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs);
    }
    //! A finger's tap on the middle of `widget` (or at `at` in it), through the window.
    void press(const QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        WindowPointer finger(window());
        finger.tap(finger.pointOf(widget, at));
        m_timeline->advance(400);
        QCoreApplication::processEvents();
        falen::test::ManualAnimations::runPending();
    }
    void pressTab(int tab)
    {
        QEVTabBar* bar = shell()->tabBar();
        press(bar, bar->tabRect(tab).center());
    }
    //! The one alert on screen once it shows, else null.
    static QEVAlertView* shownAlert()
    {
        (void)QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, kWaitMs);
        const QList<QEVAlertView*> alerts = QEVAlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.first() : nullptr;
    }
    //! Each shown alert closed with a finger on its first button, the topmost first.
    static void closeAlerts()
    {
        for (auto left = QEVAlertView::visibleAlerts().size(); left > 0; --left) {
            QWidget* button = QEVAlertView::visibleAlerts().constLast()->buttonAt(0);
            falen::test::WindowPointer(button).tap(button);
            falen::test::flushDeletes();
        }
    }
    //! The button of the only sheet on screen with this title.
    static QPushButton* sheetButton(const QString& title)
    {
        QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
        return sheet ? sheet->buttonAt(int(sheet->buttonTitles().indexOf(title))) : nullptr;
    }
    template <typename Screen>
    static Screen* topOf(QEVNavigationViewController* stack)
    {
        Screen* screen = nullptr;
        (void)QTest::qWaitFor([&] {
            falen::test::ManualAnimations::runPending();
            screen = qobject_cast<Screen*>(stack->topViewController());
            return screen != nullptr;
        }, kWaitMs);
        return screen;
    }

    //! The top screen of the stack presented over `screen` once it is a `Screen` on screen,
    //! else null.
    template <typename Screen>
    static Screen* presentedTop(QEVViewController* screen)
    {
        Screen* top = nullptr;
        (void)QTest::qWaitFor([&] {
            falen::test::ManualAnimations::runPending();
            auto* stack =
                qobject_cast<QEVNavigationViewController*>(screen->presentedViewController());
            top = stack ? qobject_cast<Screen*>(stack->topViewController()) : nullptr;
            return top && top->isVisible();
        }, kWaitMs);
        return top;
    }
    //! The desktop's pictures folder with one picture of `colour` in it, which the album
    //! shows; the picture's path.
    QString albumPicture(const QColor& colour)
    {
        const QString pictures = m_root.path() + QStringLiteral("/Pictures");
        QDir().mkpath(pictures);
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(colour);
        const QString file = pictures + QStringLiteral("/picture.png");
        if (!picture.save(file))
            return {};
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), pictures);
        QEVPlatform::setPhotoLibrary(QEVPhotoLibrary::createDefault());
        return file;
    }
    //! The desktop's pictures folder with the file `name` of `bytes` in it, which the album
    //! shows; the file's path.
    QString albumFile(const QString& name, const QByteArray& bytes)
    {
        const QString pictures = m_root.path() + QStringLiteral("/Pictures");
        QDir().mkpath(pictures);
        const QString file = pictures + QLatin1Char('/') + name;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        out.close();
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), pictures);
        QEVPlatform::setPhotoLibrary(QEVPhotoLibrary::createDefault());
        return file;
    }
    //! What the service answers a GET of `url` with; empty when it does not answer 200.
    static QByteArray fetched(const QUrl& url)
    {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs);
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll()
                                                                         : QByteArray();
        reply->deleteLater();
        return body;
    }
    //! A finger on the element `id` of the study tab's portal page, once the page shows it;
    //! false when it does not.
    bool pressStudyLink(const QString& id)
    {
        pressTab(kStudyTab);
        auto* study =
            qobject_cast<QEVStudyViewController*>(stackOf(kStudyTab)->topViewController());
        auto* engine = study ? qobject_cast<QEVWebEngineView*>(study->webView()) : nullptr;
        if (!engine)
            return false;
        const QString where =
            QStringLiteral("(function(){var e=document.getElementById('%1');if(!e)return null;"
                           "var r=e.getBoundingClientRect();return [r.left+r.width/2,"
                           "r.top+r.height/2];})()")
                .arg(id);
        QVariantList centre;
        if (!QTest::qWaitFor([&] {
                bool done = false;
                study->webView()->evaluateJavaScript(where, study, [&](const QVariant& v) {
                    centre = v.toList();
                    done = true;
                });
                return QTest::qWaitFor([&] { return done; }, kWaitMs) && centre.size() == 2;
            }, kWaitMs))
            return false;
        press(engine->engineView()->focusProxy(), QPoint(centre[0].toInt(), centre[1].toInt()));
        return true;
    }

    //! Whether the page's surface shows dark text on its light ground.
    static bool showsText(QEVWebEngineView* page)
    {
        const QImage shown = page->engineView()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 128;
        }
        return dark > 0;
    }

    std::optional<falen::test::ScopedDesktop> m_desktop;
};

//! The point of a visible message label that is a telephone link, if any.
std::optional<QPoint> telephoneLinkIn(const QEVMessageLable* label)
{
    return falen::test::linkPointIn(
        label, [](const QString& link) { return link.startsWith(QLatin1String("TEL:")); });
}

} // namespace

TEST_F(DesktopStandInsTest, ASignInThatCannotReachTheServiceSaysWhyInChinese)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    FalenConfig::instance().set(QStringLiteral("server/httpBase"),
                                QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    launch();
    QEVLoginViewController* screen = signInScreen();
    ASSERT_NE(screen, nullptr);
    QTest::keyClicks(screen->mobileTextField(), demoPhone());
    QTest::keyClicks(screen->passwordTextField(), demoPassword());
    press(screen->loginButton());
    QEVAlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("无法连接到服务器，请稍后再试"));
    saveScreenshot(QStringLiteral("desktop-sign-in-refused.png"));
}

TEST_F(DesktopStandInsTest, WithoutCameraMicrophoneOrDiallerEachActionSaysWhy)
{
    if (QEVMultimediaCamera::hasVideoInput() || QEVPulseSourceCapture::hasInputDevice())
        GTEST_SKIP() << "this machine has a webcam or a microphone";
    ASSERT_TRUE(signIn());

    // "致电" on a teacher's profile: the desktop has no dialler, and says so before it offers
    // the number.
    auto* profile = new QEVContactDetailViewController(kTeacher);
    stackOf(0)->pushViewController(profile, false);
    // The profile lays its buttons out again when its details arrive: each is looked up as the
    // finger goes to it.
    const auto button = [&](const QString& text) -> QEVButton* {
        for (QEVButton* b : profile->findChildren<QEVButton*>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    };
    QEVButton* call = button(QStringLiteral("致电"));
    ASSERT_NE(call, nullptr);
    press(call);
    EXPECT_TRUE(QEVActionSheet::visibleSheets().isEmpty());
    QEVAlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("您的设备不能拨打电话"));
    closeAlerts();

    // In the chat, "拍照" of the pad: no camera.
    QEVButton* chat = button(QStringLiteral("聊天"));
    ASSERT_NE(chat, nullptr);
    press(chat);
    auto* screen = topOf<QEVChatViewController>(stackOf(0));
    ASSERT_NE(screen, nullptr);
    press(screen->inputBarView()->rightOperButton());
    const QList<QEVButton*> pad = screen->otherInputPad()->buttonArray();
    ASSERT_GE(pad.size(), 2);
    ASSERT_EQ(pad.at(1)->text(), QStringLiteral("拍照"));
    press(pad.at(1));
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("提示!"));
    EXPECT_EQ(alert->message(), QStringLiteral("该设备不支持拍照功能!"));
    saveScreenshot(QStringLiteral("desktop-no-camera.png"));
    closeAlerts();

    // "呼叫…" on the number a message starts with: the same answer.
    QTextEdit* field = screen->inputBarView()->textView()->internalTextView();
    press(field->viewport());
    falen::test::typeText(field, QStringLiteral("13800000002 有事请打这个号码"));
    QTest::keyClick(field, Qt::Key_Return);
    QEVMessageLable* label = nullptr;
    std::optional<QPoint> number;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int last = int(screen->messageItems().size()) - 1;
        QEVChatMessageView* row = last >= 0 ? screen->rowViewAt(last) : nullptr;
        label = row ? row->contentLabel() : nullptr;
        number = label && label->isVisible() ? telephoneLinkIn(label) : std::nullopt;
        return number.has_value();
    }, kWaitMs));
    press(label, *number);
    QPushButton* ring = sheetButton(QStringLiteral("呼叫13800000002"));
    ASSERT_NE(ring, nullptr);
    press(ring);
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("您的设备不支持电话功能"));
    closeAlerts();

    // "按住 录音": no microphone.
    press(screen->inputBarView()->leftOperButton());
    QEVButton* talk = screen->inputBarView()->voiceInputButton();
    ASSERT_EQ(talk->text(), QStringLiteral("按住 录音"));
    WindowPointer finger(window());
    finger.press(finger.pointOf(talk));
    alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("无法录音"));
    EXPECT_EQ(alert->message(), QStringLiteral("这台设备没有可用的麦克风"));
    saveScreenshot(QStringLiteral("desktop-no-microphone.png"));
    finger.release(finger.pointOf(talk));
    // Nothing started: no recording overlay, the button as it was.
    EXPECT_FALSE(screen->voiceStatusView()->isVisible());
    EXPECT_EQ(talk->text(), QStringLiteral("按住 录音"));
}

TEST_F(DesktopStandInsTest, TheAvatarComesFromTheAlbumAndReachesTheService)
{
    if (QEVMultimediaCamera::hasVideoInput())
        GTEST_SKIP() << "this machine has a webcam";
    ASSERT_TRUE(signIn());
    const QString file = albumPicture(QColor(220, 40, 40));
    ASSERT_FALSE(file.isEmpty());

    pressTab(kMeTab);
    auto* me = topOf<QEVMeViewController>(stackOf(kMeTab));
    ASSERT_NE(me, nullptr);
    press(me->table()->cellForRowAtIndexPath({0, 0}));
    auto* profile = topOf<QEVUserChildViewController>(stackOf(kMeTab));
    ASSERT_NE(profile, nullptr);
    press(profile->table()->cellForRowAtIndexPath({0, 0}));
    // No camera: the album is the only source.
    ASSERT_EQ(QEVActionSheet::visibleSheets().size(), 1);
    EXPECT_EQ(QEVActionSheet::visibleSheets().at(0)->buttonTitles(),
              (QStringList{QStringLiteral("手机相册"), QStringLiteral("取消")}));
    press(sheetButton(QStringLiteral("手机相册")));
    ASSERT_NE(falen::test::presentedPickerGrid(profile), nullptr);
    QTest::qWait(300);
    saveScreenshot(QStringLiteral("desktop-avatar-album.png"));
    ASSERT_TRUE(falen::test::pickPicture(profile, file));
    ASSERT_TRUE(falen::test::chooseSquare(profile, kWaitMs));
    const QString served = QStringLiteral("http://127.0.0.1:%1/").arg(m_server->httpPort());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QEVSetting::sharedSetting()->avatarURL().startsWith(served); }, kWaitMs))
        << QEVSetting::sharedSetting()->avatarURL().toStdString();
    // The profile's row shows the picture the service serves at that address: the last
    // change this screen waits for.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        auto* row = dynamic_cast<QEVSettingTitleAvatarSelectCell*>(
            profile->table()->cellForRowAtIndexPath({0, 0}));
        const QImage shown = row ? row->avatarImageView()->image().toImage() : QImage();
        if (shown.isNull())
            return false;
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        return centre.red() > 180 && centre.green() < 90;
    }, kWaitMs));
}

TEST_F(DesktopStandInsTest, TheCompanionDownloadPageOpensInTheClientsBrowser)
{
    ASSERT_TRUE(signIn());
    // "同步练习".
    ASSERT_TRUE(pressStudyLink(QStringLiteral("app")));
    QEVNavigationViewController* stack = stackOf(kStudyTab);
    // The partner app is not installed and the desktop has no browser: the client shows it.
    auto* page = topOf<QEVWebViewController>(stack);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->request().url,
              QUrl(QStringLiteral("http://127.0.0.1:%1/apps/download/1001")
                       .arg(m_server->httpPort())));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    // The service's download page, under its own title.
    EXPECT_TRUE(QTest::qWaitFor(
        [page] { return page->title() == QStringLiteral("下载同步练习"); }, kWaitMs))
        << page->title().toStdString();
    saveScreenshot(QStringLiteral("desktop-download-page.png"));
}

// A photo question on a desktop without a webcam: the photo button opens the camera's album path,
// and a picture from the album, cropped, is asked of the partner, who answers. The picture came
// from a phone (400 × 300 as seen, stored turned a quarter, orientation 6): the crop screen
// shows it upright, and what reaches the partner is the crop as the screen showed it, the
// rectangle's 200 × 300 pixels, not turned.
TEST_F(DesktopStandInsTest, APhotoQuestionIsAskedWithAPictureFromTheAlbum)
{
    namespace pictures = falen::test::pictures;
    if (QEVMultimediaCamera::hasVideoInput())
        GTEST_SKIP() << "this machine has a webcam";
    ASSERT_TRUE(signIn());
    const QImage seen = pictures::quarters({400, 300});
    const QString file = albumFile(QStringLiteral("question.jpg"),
                                   pictures::phoneJpeg(pictures::storedFor(seen, 6), 6));
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(pressStudyLink(QStringLiteral("photo")));
    auto* entry = presentedTop<QEVMENLIOPhotoAnswerViewController>(stackOf(kStudyTab));
    ASSERT_NE(entry, nullptr);

    press(entry->photoButton());
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
    ASSERT_TRUE(falen::test::pickPicture(entry, file));
    auto* crop = presentedTop<QEVImagePickerCropPreviewViewController>(entry);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->picture().size(), QSize(400, 300));
    saveScreenshot(QStringLiteral("desktop-photo-question-crop.png"));
    QEVImagePickerTurnedPanel* footer = crop->footerView();
    press(footer, footer->buttonCentre(2));

    auto* detail = topOf<QEVMENLIOAnswerDetailViewController>(entry->navigationController());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !detail->shownAnswerHTML().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(m_server->log().contains(QStringLiteral("partner submit request 1")));
    // The partner's first question of the day is 7001; its picture is the one uploaded.
    const QByteArray sent = fetched(QUrl(
        QStringLiteral("http://127.0.0.1:%1/images/7001.jpg").arg(m_server->partnerPort())));
    const QImage question = QImage::fromData(sent, "JPG");
    ASSERT_EQ(question.size(), QSize(200, 300));
    const struct {
        QPoint at;
        QPoint in;
    } probes[] = {{{50, 75}, {100, 75}}, {{150, 75}, {300, 75}}, {{50, 225}, {100, 225}},
                  {{150, 225}, {300, 225}}};
    for (const auto& probe : probes) {
        const QColor got = question.pixelColor(probe.at);
        const QColor expected = seen.pixelColor(probe.in);
        EXPECT_NEAR(got.red(), expected.red(), 30);
        EXPECT_NEAR(got.green(), expected.green(), 30);
        EXPECT_NEAR(got.blue(), expected.blue(), 30);
    }
    // The engine starts the answer's page a while after the screen hands it over (on a busy
    // machine, seconds, and until then the view is not loading) and draws it a moment after
    // the load: the page is done once it is not loading and its text is drawn.
    auto* page = qobject_cast<QEVWebEngineView*>(detail->webView());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading() && showsText(page); }, kWaitMs));
    m_timeline->advance(3000);
    falen::test::ManualAnimations::runPending();
    EXPECT_TRUE(QTest::qWaitFor([&] { return falen::test::shownNote(detail).isEmpty(); }, kWaitMs));
}
