// Photo questions against falen-devserver as a user meets them: the study tab's link, the fake
// camera and the crop screen, the upload and the answer, the partner's faults, leaving early,
// the history, and a stored answer page on the real Qt WebEngine that runs no script and reads no
// local file.
#include "EndToEndTest.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/media/QEVImagePickerCameraMaskView.h"
#include "screens/media/QEVImagePickerCameraViewController.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"
#include "screens/media/QEVImagePickerTurnedPanel.h"
#include "screens/photoanswer/QEVMENLIOAnswerDetailViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListCell.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "support/TestSupport.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWebEngineView.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using falen::test::AppTest;
using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace {

// An upper bound and not a delay: QTest::qWaitFor returns as soon as its condition holds, so a
// generous limit costs time just when a test is about to fail.
constexpr int kWaitMs = 30000;
constexpr int kStudyTab = 2;

// A plain picture of one colour that still saves and decodes like a real one. The last test
// depends on that: a width of 0 in the page then means the file was not loaded, not that it could
// not be decoded.
QImage homework(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(252, 250, 240));
    return image;
}

// Reads the page's state without its own scripts: the application's isolated world still runs
// while the page's scripts are off.
QVariant inspect(QEVWebEngineView* view, const QString& script) {
    QVariant result;
    bool done = false;
    view->engineView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                              [&](const QVariant& v) {
                                                  result = v;
                                                  done = true;
                                              });
    // runJavaScript answers later through its callback, so the event loop has to turn here until
    // it has run. On a timeout the test is marked failed and an invalid QVariant goes back, which
    // callers read as an empty list, an empty string or 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    return result;
}

} // namespace

// Drives the whole path in the order a user takes it: startServer, signIn, openFromStudyTab,
// photograph, then the answer screen found with topOf. The helpers find screens by casting the top
// of a navigation stack and hand back null when the expected one is not there, so a test asserts
// the pointer before going on. What the partner was asked is read from the service's log, not from
// the client.
class PhotoQuestionEndToEndTest : public falen::test::EndToEndTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        QEVWebView::setFactory({});
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        // The factory is static and outlives the fixture, so the scripted view is put back for
        // later tests in the same process. This comes after the base has torn down, when the
        // screens of this test no longer need the engine.
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    }
    void startServer(const QStringList& extraArgs) {
        // This overload hides the base's two-argument one, so the call has to name EndToEndTest.
        // The fixture file is fixed here and tests vary just the service's arguments.
        EndToEndTest::startServer(falen::test::demoFixturePath(), extraArgs);
    }
    //! The demo parent signs in on the sign-in screen (a relaunch signs in by itself); true
    //! once the main shell shows.
    bool signIn() {
        launch();
        if (signInScreen())
            return signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs);
        return QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, kWaitMs);
    }
    //! Requests of one partner operation the service logged so far.
    int partnerRequests(const char* operation) {
        // The count is the number at the end of the last matching line, not the number of matches:
        // after "partner result request 3" the result is 3, and with no such line it is 0. It
        // rests on the service numbering the requests of an operation one after another.
        const QRegularExpression line(
            QStringLiteral("partner %1 request (\\d+)").arg(QString::fromLatin1(operation)));
        int last = 0;
        auto it = line.globalMatch(m_server->log());
        while (it.hasNext())
            last = it.next().captured(1).toInt();
        return last;
    }
    // Several rounds, because an animation that ends can post events, and handling those can start
    // another animation. One pass could leave a screen halfway through its change.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            m_animations->runPending();
            QCoreApplication::processEvents();
        }
    }
    //! The service with the partner leaving `unsolvedPolls` polls unsolved (-1: every one) and
    //! answering each after `delayMs`, the parent signed in, and the photo question opened from
    //! the study tab; null when it does not open.
    QEVMENLIOPhotoAnswerViewController* openWithPartner(const QString& unsolvedPolls,
                                                        const QString& delayMs) {
        startServer({QStringLiteral("--partner-unsolved-polls"), unsolvedPolls,
                     QStringLiteral("--partner-delay-ms"), delayMs});
        // Nothing is opened when the sign-in fails; the null then reaches the caller's assertion,
        // which stops the test there.
        return signIn() ? openFromStudyTab() : nullptr;
    }
    //! The study tab's photo link, as a finger taps it on the portal page.
    QEVMENLIOPhotoAnswerViewController* openFromStudyTab() {
        tapTab(kStudyTab);
        QEVNavigationViewController* nav = stackOf(kStudyTab);
        auto* study =
            nav ? qobject_cast<QEVStudyViewController*>(nav->topViewController()) : nullptr;
        if (!study)
            return nullptr;
        auto* engine = qobject_cast<QEVWebEngineView*>(study->webView());
        // Stays empty while the script returns null, that is until the portal page has its photo
        // link, so a size of 2 serves as the sign that the link is there. A link at left 20, top
        // 300, 100 wide and 40 high gives (70, 320).
        QVariantList centre;
        const QString where = QStringLiteral(
            "(function(){var e=document.getElementById('photo');if(!e)return null;"
            "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()");
        if (!QTest::qWaitFor(
                [&] {
                    centre = inspect(engine, where).toList();
                    return centre.size() == 2;
                },
                kWaitMs))
            return nullptr;
        // QWebEngineView takes its input through an inner widget, its focus proxy; a mouse event
        // sent to the outer view would not reach the page. The rectangle is relative to the
        // viewport, so its centre serves as a point in that widget.
        tap(engine->engineView()->focusProxy(), QPoint(centre[0].toInt(), centre[1].toInt()));
        QEVMENLIOPhotoAnswerViewController* entry = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                // The screen is presented over the study tab with animations that run when the
                // test runs them, so the wait itself has to drive them.
                settle();
                auto* stack =
                    qobject_cast<QEVNavigationViewController*>(nav->presentedViewController());
                entry = stack ? qobject_cast<QEVMENLIOPhotoAnswerViewController*>(
                                    stack->topViewController())
                              : nullptr;
                return entry != nullptr;
            },
            kWaitMs);
        return opened ? entry : nullptr;
    }
    //! Photo button, shot with the fake camera, finish on the crop screen.
    void photograph(QEVMENLIOPhotoAnswerViewController* entry, bool shoot = true) {
        // Camera and crop screen share one presented stack, which is why the same pointer is asked
        // for its top twice. The assertions return from this helper alone, so a test checks
        // afterwards which screen topOf gives. With shoot false it closes the camera and leaves
        // before any picture is taken.
        tap(entry->photoButton());
        settle();
        auto* stack = qobject_cast<QEVNavigationViewController*>(entry->presentedViewController());
        ASSERT_NE(stack, nullptr);
        auto* camera =
            qobject_cast<QEVImagePickerCameraViewController*>(stack->topViewController());
        ASSERT_NE(camera, nullptr);
        QEVImagePickerCameraMaskView* mask = camera->cameraMaskView();
        screenshot(QStringLiteral("photoanswer-e2e-camera.png"));
        if (!shoot) {
            tap(mask, mask->buttonCentre(mask->cancelBtn()));
            settle();
            // Runs the deferred deletes of the closed camera screens, so that none of them is left
            // over when the test opens the camera again.
            flushDeletes();
            return;
        }
        // The mask has no button widgets to tap; it gives the centre of a button as a point in
        // itself. The shutter goes first, and after it the fake camera hands in a 1600 × 1200
        // picture, which brings up the crop screen.
        tap(mask, mask->buttonCentre(mask->cameraBtn()));
        ASSERT_TRUE(m_platform->camera->finish(homework({1600, 1200})));
        settle();
        auto* crop =
            qobject_cast<QEVImagePickerCropPreviewViewController*>(stack->topViewController());
        ASSERT_NE(crop, nullptr);
        screenshot(QStringLiteral("photoanswer-e2e-crop.png"));
        QEVImagePickerTurnedPanel* footer = crop->footerView();
        tap(footer, footer->buttonCentre(2));
        // Nothing presented any more means the camera and the crop screen have both gone. Callers
        // depend on it: right after this they expect the answer screen on top of the entry's own
        // stack.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return entry->presentedViewController() == nullptr;
            },
            kWaitMs));
    }
    // QDir sorts names by default, so two of these lists can be compared directly, and a new file
    // shows as one more entry.
    QStringList cachedJPEGs() const {
        return QDir(QEVEnvironment::cacheDirectory()).entryList({QStringLiteral("*.jpg")});
    }
    void screenshot(const QString& name) {
        // Brings the window to rest before the grab. Taking a picture therefore moves pending
        // animations along, which matters where a test watches something short-lived.
        settle();
        EXPECT_TRUE(window()->grab().save(screenshotDirectory() + QLatin1Char('/') + name));
    }
    static QString shown(QWidget* screen) {
        // A hidden note counts as none, so an empty string means that the screen shows no waiting
        // or result text.
        QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        return hud && hud->isVisible() ? hud->text() : QString();
    }
    QEVViewController* topOf(QEVMENLIOPhotoAnswerViewController* entry) const {
        return entry->navigationController()->topViewController();
    }
    //! Until the answer page has loaded and shows the partner's answer. On a busy machine the
    //! engine may finish the page long after the screen opened.
    static bool showsAnswer(QEVWebEngineView* page) {
        return QTest::qWaitFor(
            [&] {
                // Loading is checked first, so no script is sent to a page that is still coming
                // in. The script allows for a document without a body yet.
                return !page->isLoading()
                    && inspect(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                           .toString()
                           .contains(QStringLiteral("解答"));
            },
            kWaitMs);
    }

};

TEST_F(PhotoQuestionEndToEndTest, FromTheStudyTabThroughTheCameraToTheAnswerAndTheHistory) {
    // With two polls left unsolved the third brings the answer, hence one submit and three result
    // requests further down. The 150 ms delay keeps the waiting note up long enough to be noticed.
    QEVMENLIOPhotoAnswerViewController* entry =
        openWithPartner(QStringLiteral("2"), QStringLiteral("150"));
    ASSERT_NE(entry, nullptr);

    // Closing the camera writes nothing.
    const QStringList before = cachedJPEGs();
    photograph(entry, false);
    EXPECT_EQ(cachedJPEGs(), before);
    EXPECT_EQ(topOf(entry), entry);

    photograph(entry);
    const QStringList after = cachedJPEGs();
    // Exactly one new file, so the search below for a name that was not there before has a single
    // result to find.
    ASSERT_EQ(after.size(), before.size() + 1);
    auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(topOf(entry));
    ASSERT_NE(detail, nullptr);
    QList<int> progress;
    QObject::connect(detail->progressView(), &QProgressBar::valueChanged, detail,
                     [&](int value) { progress << value; });
    // The note stands just while the client polls and is replaced by the success text, so it has
    // to be caught inside the wait; looking for it afterwards would come too late.
    bool sawQuerying = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sawQuerying |= shown(detail) == QStringLiteral("正在查询中");
            return !detail->shownAnswerHTML().isEmpty();
        },
        kWaitMs));
    EXPECT_TRUE(sawQuerying);
    EXPECT_EQ(shown(detail), QStringLiteral("查询答疑成功"));
    // The bar rose to the whole picture (a loaded machine may have sent it all before the test
    // started watching).
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // An empty list also counts as sorted, so the check above passes even when no change was seen.
    // This one shows that the bar did reach its end.
    EXPECT_EQ(detail->progressView()->value(), detail->progressView()->maximum());
    EXPECT_EQ(partnerRequests("submit"), 1);
    EXPECT_EQ(partnerRequests("result"), 3);
    auto* page = qobject_cast<QEVWebEngineView*>(detail->webView());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(showsAnswer(page));
    // Set in the client's font, not the engine's serif default.
    EXPECT_TRUE(inspect(page, QStringLiteral("getComputedStyle(document.body).fontFamily"))
                    .toString()
                    .contains(QStringLiteral("WenQuanYi Micro Hei")));
    screenshot(QStringLiteral("photoanswer-e2e-answer.png"));

    // Back to the entry screen, then the history: the new question on top of the fixture's.
    detail->goBack();
    settle();
    tap(entry->QuestionHistoryButton());
    settle();
    auto* list = qobject_cast<QEVMENLIOPhotoAnswerListViewController*>(topOf(entry));
    ASSERT_NE(list, nullptr);
    QEVTableView* table = list->table();
    // The history comes in pages of ten, and the new question already counts among the first ten
    // rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRowsInSection(0) == 10; }, kWaitMs));
    const auto top = list->imageSearchModel()->topicArray().first();
    QString written;
    for (const QString& name : after) {
        if (!before.contains(name))
            written = name;
    }
    // The partner names the question after the file that was uploaded.
    EXPECT_EQ(top->abstract, written);
    EXPECT_EQ(list->imageSearchModel()->topicArray().at(1)->image_search_id, 5023);
    QTest::qWait(500);
    screenshot(QStringLiteral("photoanswer-e2e-history.png"));
    // Scrolling to the end makes the list fetch its next page: 10 rows grow to 20, then to 24 with
    // a last page of 4. That makes three history requests, and the 24 rows are the new question
    // and 23 that were there before.
    for (const int rows : {20, 24}) {
        table->setContentOffset({0, table->maxOffsetY()});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return table->numberOfRowsInSection(0) == rows; }, kWaitMs))
            << rows;
    }
    EXPECT_FALSE(list->canLoadMore());
    const int history = partnerRequests("history");
    EXPECT_EQ(history, 3);

    // A tap opens the stored answer without a partner request.
    table->scrollToRowAtIndexPath({0, 0}, QEVTableViewScrollPosition::Top, false);
    // The list was left at its end, so row 0 had no cell on screen. After the scroll the events
    // have to run before the cell is asked for and tapped.
    QCoreApplication::processEvents();
    ASSERT_NE(table->cellForRowAtIndexPath({0, 0}), nullptr);
    tap(table->cellForRowAtIndexPath({0, 0}));
    settle();
    auto* stored = qobject_cast<QEVMENLIOAnswerDetailViewController*>(topOf(entry));
    ASSERT_NE(stored, nullptr);
    // The same screen class serves a fresh question and a stored one; this flag tells them apart.
    // The text comes from the record in the list, which is why the request counts below stay where
    // they were.
    EXPECT_FALSE(stored->isUpLoadQuestion());
    EXPECT_EQ(stored->shownAnswerHTML(), top->answer_html_content);
    auto* storedPage = qobject_cast<QEVWebEngineView*>(stored->webView());
    ASSERT_NE(storedPage, nullptr);
    ASSERT_TRUE(showsAnswer(storedPage));
    EXPECT_EQ(partnerRequests("history"), history);
    EXPECT_EQ(partnerRequests("result"), 3);
    screenshot(QStringLiteral("photoanswer-e2e-stored.png"));
}

// One way for the partner to fail. The arguments go to the service as they are, and the name
// becomes the ending of the test's name.
struct PartnerFault {
    const char* name;
    QStringList args;
    // How many result requests the client may have sent by the time it gives up, as counted in the
    // service's log.
    int polls;
    //! The failure view's words.
    const char* words;
};

class PhotoQuestionFaultTest : public PhotoQuestionEndToEndTest,
                               public ::testing::WithParamInterface<PartnerFault> {};

TEST_P(PhotoQuestionFaultTest, EndsInTheFailureViewWithNoWaitLeft) {
    const PartnerFault& c = GetParam();
    startServer(c.args);
    ASSERT_TRUE(signIn());
    QEVMENLIOPhotoAnswerViewController* entry = openFromStudyTab();
    ASSERT_NE(entry, nullptr);
    photograph(entry);
    auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(topOf(entry));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->answerFailedView()->isVisible(); }, kWaitMs));
    // Gives a late poll or a leftover note time to turn up, so that the checks below can catch it.
    // Without the pause they would look at the very moment the failure view appeared.
    QTest::qWait(300);
    EXPECT_EQ(shown(detail), QString());
    EXPECT_FALSE(detail->upLoadProgressView()->isVisible());
    EXPECT_EQ(partnerRequests("result"), c.polls);
    const auto* label = detail->answerFailedView()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(c.words));
    // Just the case with 11 polls takes the picture. The file name is the same for all cases, so
    // another one would overwrite it.
    if (c.polls == 11)
        screenshot(QStringLiteral("photoanswer-e2e-failed.png"));
}

// A partner that leaves the question unsolved is asked 11 times. A refused upload leads to no poll
// at all, and an unreadable reply ends the matter at the first poll, without another try. The
// first case has words of its own; the other two share theirs.
INSTANTIATE_TEST_SUITE_P(
    PartnerFaults, PhotoQuestionFaultTest,
    ::testing::Values(PartnerFault{"NeverAnswered", {"--partner-unsolved-polls", "-1"}, 11,
                                   "提问失败，题目不够清晰~"},
                      PartnerFault{"UploadAnsweredHttp503", {"--partner-fail", "submit"}, 0,
                                   "提问失败，答疑服务出错了~"},
                      PartnerFault{"PollReplyNotJson", {"--partner-not-json", "result"}, 1,
                                   "提问失败，答疑服务出错了~"}),
    [](const ::testing::TestParamInfo<PartnerFault>& info) {
        // GoogleTest takes letters, digits and underscores here and needs a different name for
        // each case. A run shows it last, as in EndsInTheFailureViewWithNoWaitLeft/NeverAnswered.
        return std::string(info.param.name);
    });

TEST_F(PhotoQuestionEndToEndTest, LeavingAfterTheSecondPollSendsNoThird) {
    QEVMENLIOPhotoAnswerViewController* entry =
        openWithPartner(QStringLiteral("-1"), QStringLiteral("400"));
    ASSERT_NE(entry, nullptr);
    photograph(entry);
    auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(topOf(entry));
    ASSERT_NE(detail, nullptr);
    // Waits for exactly 2, so it would run to its limit if a third request slipped in between two
    // looks at the log. The 400 ms the partner takes for a reply leaves ample time to see the
    // second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return partnerRequests("result") == 2; }, kWaitMs));
    detail->goBack();
    settle();
    // Real time, more than three times the partner's delay, in which a poll still going on after
    // the screen was left would show in the log.
    QTest::qWait(1500);
    EXPECT_EQ(partnerRequests("result"), 2);
    EXPECT_EQ(topOf(entry), entry);
}

TEST_F(PhotoQuestionEndToEndTest, AStoredAnswerRunsNoScriptAndReadsNoLocalFile) {
    startServer({});
    ASSERT_TRUE(signIn());
    QEVMENLIOPhotoAnswerViewController* entry = openFromStudyTab();
    ASSERT_NE(entry, nullptr);
    const QString secret = m_root.path() + QStringLiteral("/secret.png");
    // The file has to exist and be a valid picture; otherwise the page would show nothing for it
    // in any case and the check on its width would prove nothing.
    ASSERT_TRUE(homework({64, 64}).save(secret));
    const QString fileAddress = QUrl::fromLocalFile(secret).toString();
    const QString served =
        QStringLiteral("http://127.0.0.1:%1/images/5001.jpg").arg(m_server->partnerPort());
    // A record made by hand, so the page's content is the test's own. The file address stands in
    // it twice, as the question's photo and inside the answer, because the photo view and the web
    // page load pictures by separate ways.
    QEVMNLIOAnswerModel record;
    record.image_search_id = 99;
    record.is_figured_out = 1;
    record.image_url = fileAddress;
    // The script would leave two traces, a new title and a changed text, and both are looked for
    // below. Passing both addresses to one arg call fills the markers in a single pass, so a
    // percent sign in the first address is not taken for a marker.
    record.answer_html_content =
        QStringLiteral("<html><body><p id='t'>答案</p><img id='local' src='%1'>"
                       "<img id='remote' src='%2'>"
                       "<script>document.title='ran';document.getElementById('t')"
                       ".textContent='changed';</script></body></html>")
            .arg(fileAddress, served);
    const int before =
        partnerRequests("submit") + partnerRequests("result") + partnerRequests("history");
    // Built from a record, the screen shows a stored answer and uploads nothing, so the three
    // request counts must add up to the same sum at the end.
    auto* detail = new QEVMENLIOAnswerDetailViewController(record);
    entry->navigationController()->pushViewController(detail, false);
    settle();
    auto* page = qobject_cast<QEVWebEngineView*>(detail->webView());
    ASSERT_NE(page, nullptr);
    // Wait for the page's load to end with the remote picture, which proves it loaded with its
    // pictures (the picture alone can come while the engine still draws what the end brings).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !page->isLoading()
                && inspect(page,
                           QStringLiteral("document.getElementById('remote') ? "
                                          "document.getElementById('remote').naturalWidth : 0"))
                       .toInt() > 0;
        },
        kWaitMs));
    EXPECT_EQ(inspect(page, QStringLiteral("document.getElementById('t').textContent")).toString(),
              QStringLiteral("答案"));
    EXPECT_NE(inspect(page, QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
    // The local picture is 64 pixels wide on disk, so 0 means the page did not get it. The remote
    // picture has loaded by now, which rules out that pictures are simply late or switched off.
    EXPECT_EQ(
        inspect(page, QStringLiteral("document.getElementById('local').naturalWidth")).toInt(), 0);
    // The photo view kept its placeholder: the file address was not read either.
    EXPECT_EQ(detail->photoImageView()->image().size(),
              QEVImages::named(QStringLiteral("QEVMENLIOPhotoImageBg")).size());
    EXPECT_EQ(partnerRequests("submit") + partnerRequests("result") + partnerRequests("history"),
              before);
    screenshot(QStringLiteral("photoanswer-e2e-crafted.png"));
}
