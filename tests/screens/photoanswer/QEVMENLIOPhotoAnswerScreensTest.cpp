// The photo-question screens offscreen against the partner stand-in on loopback: the entry
// screen with the fake camera, the answer screen in both modes, and the question history.
#include "model/PhotoQuestionFixture.h"
#include "support/QuietCheck.h"
#include "ui/UiTestSupport.h"

#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/media/QEVImagePickerCameraMaskView.h"
#include "screens/media/QEVImagePickerCameraViewController.h"
#include "screens/media/QEVImagePickerCropPreviewViewController.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVImagePickerTurnedPanel.h"
#include "screens/photoanswer/QEVMENLIOAnswerDetailViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListCell.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListViewController.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVTableView.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;
using falen::test::PhotoQuestionFixture;
using falen::test::shownNote;
using Operation = falen::devserver::DevPartnerService::Operation;

namespace {

QImage page(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A QImage made from a size and a format has undefined pixels until it is filled.
    image.fill(QColor(250, 250, 240));
    return image;
}

} // namespace

// Screens are layered: the window shows presenter, presenter presents a navigation stack with the
// entry screen at its root, and history and answer screens are pushed onto that stack. The camera
// is a second stack, presented by the entry screen itself. Tests call presentEntry() first and
// reach the rest through stack(), top() and cameraStack().
class PhotoAnswerScreensTest : public PhotoQuestionFixture {
protected:
    void SetUp() override {
        PhotoQuestionFixture::SetUp();
        QEVImagePickerManager::resetForTesting();
        QEVImageLoader::resetForTesting();
        window = std::make_unique<QEVWindow>();
        presenter = new QEVViewController();
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Runs first, while the window and its screens still exist to be checked.
        falen::test::expectScreensAtRestUnlessExempt();
        // deleteLater() keeps each alert alive until the loop is over; flushDeletes() below then
        // carries the deletions out.
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            alert->deleteLater();
        window.reset();
        flushDeletes();
        // The shared picker and loader are reset only after the screens that used them are gone,
        // and the base fixture is taken down last, in the reverse order of SetUp().
        QEVImagePickerManager::resetForTesting();
        QEVImageLoader::resetForTesting();
        PhotoQuestionFixture::TearDown();
    }
    //! The entry screen as the study tab shows it: the root of a presented stack.
    QEVMENLIOPhotoAnswerViewController* presentEntry() {
        auto* entry = new QEVMENLIOPhotoAnswerViewController();
        presenter->presentViewController(new QEVNavigationViewController(entry), false);
        settle();
        return entry;
    }
    // Null while nothing is presented, which tests use to see that a stack has closed; top()
    // passes the null on.
    QEVNavigationViewController* stack() const {
        return qobject_cast<QEVNavigationViewController*>(presenter->presentedViewController());
    }
    QEVViewController* top() const { return stack() ? stack()->topViewController() : nullptr; }
    //! Pushes a screen onto the presented stack and lets it load.
    template <typename Screen> Screen* push(Screen* screen) {
        // Uses stack() unchecked, so presentEntry() must have run before.
        stack()->pushViewController(screen, false);
        settle();
        return screen;
    }
    // Finishing an animation can post events, and handling these can start another animation, so
    // the two alternate for three rounds. This waits for no network reply, which needs
    // QTest::qWaitFor. processEvents() does not run deferred deletions either, so tests that need
    // a screen destroyed call flushDeletes() afterwards.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            ManualAnimations::runPending();
            QCoreApplication::processEvents();
        }
    }
    void screenshot(const QString& name) {
        // Lets pending animations end first, so that the picture shows the screen at rest.
        settle();
        const QString dir = falen::test::screenshotDirectory();
        EXPECT_TRUE(window->grab().toImage().save(dir + QLatin1Char('/') + name));
    }
    //! The camera stack presented over the entry screen.
    QEVNavigationViewController* cameraStack(QEVViewController* entry) const {
        return qobject_cast<QEVNavigationViewController*>(entry->presentedViewController());
    }
    //! Photo button, shot, finish on the crop screen.
    void photograph(QEVMENLIOPhotoAnswerViewController* entry, const QImage& picture) {
        // Drives the real controls from the entry screen to the crop screen and back. A failed
        // ASSERT in here leaves only this helper and not the calling test, so the caller's own
        // checks on the cached file and the top screen still matter.
        QTest::mouseClick(entry->photoButton(), Qt::LeftButton);
        settle();
        auto* camera = qobject_cast<QEVImagePickerCameraViewController*>(
            cameraStack(entry) ? cameraStack(entry)->topViewController() : nullptr);
        ASSERT_NE(camera, nullptr);
        QEVImagePickerCameraMaskView* mask = camera->cameraMaskView();
        QTest::mouseClick(mask, Qt::LeftButton, {}, mask->buttonCentre(mask->cameraBtn()));
        // Plays the camera's part after the tap on the shutter: the fake hands over the given
        // picture, and the crop screen takes the camera's place on the stack.
        ASSERT_TRUE(platform.camera->finish(picture));
        settle();
        auto* crop = qobject_cast<QEVImagePickerCropPreviewViewController*>(
            cameraStack(entry)->topViewController());
        ASSERT_NE(crop, nullptr);
        QEVImagePickerTurnedPanel* footer = crop->footerView();
        // Index 2, the third button of the footer, is the one that finishes the crop.
        QTest::mouseClick(footer, Qt::LeftButton, {}, footer->buttonCentre(2));
        // Calls settle() inside the condition because the animations run only when the test runs
        // them; waiting on the event loop alone could leave the closing camera stack half way.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return entry->presentedViewController() == nullptr;
            },
            5000));
        settle();
    }
    // The scripted view records what was loaded into it, which lets tests compare the HTML instead
    // of rendering it.
    static QEVScriptedWebView* pageOf(QEVMENLIOAnswerDetailViewController* detail) {
        return qobject_cast<QEVScriptedWebView*>(detail->webView());
    }

    // Members exist before SetUp() runs and outlast TearDown(), so animations are under manual
    // control and the fake platform is in place for the whole life of every screen.
    ManualAnimations manual;
    QEVRecordingPlatform platform;
    std::unique_ptr<QEVWindow> window;
    QEVViewController* presenter = nullptr;
};

// Entry screen ------------------------------------------------------------------------------------

TEST_F(PhotoAnswerScreensTest, TheEntryScreenPhotographsAQuestionIntoTheMediaCache) {
    startPartner().seedHistory(kUser, 3);
    QEVMENLIOPhotoAnswerViewController* entry = presentEntry();
    EXPECT_EQ(entry->title(), QStringLiteral("拍照提问"));
    ASSERT_NE(entry->navigationLeftItem(), nullptr);
    EXPECT_EQ(entry->navigationLeftItem()->title(), QStringLiteral("取消"));
    EXPECT_EQ(entry->QuestionHistoryButton()->text(), QStringLiteral("我提交的问题"));
    // The 150-point photo picture and its button hang 10 points below the square, uncut.
    EXPECT_EQ(entry->photoButton()->geometry(), QRect(0, 10, 150, 150));
    // The view's height of 160 just holds the button: offset 10 plus 150.
    EXPECT_EQ(entry->photoButtonView()->size(), QSize(150, 160));
    // Ten points of margin on the left and right, and with a height of 40 at 60 from the bottom,
    // 20 points below.
    EXPECT_EQ(entry->QuestionHistoryButton()->geometry(),
              QRect(10, entry->height() - 60, entry->width() - 20, 40));
    screenshot(QStringLiteral("photoanswer-entry.png"));

    // Closing the camera writes nothing and opens nothing.
    QTest::mouseClick(entry->photoButton(), Qt::LeftButton);
    settle();
    auto* camera =
        qobject_cast<QEVImagePickerCameraViewController*>(cameraStack(entry)->topViewController());
    ASSERT_NE(camera, nullptr);
    QEVImagePickerCameraMaskView* mask = camera->cameraMaskView();
    // Cancels on the camera screen, before any picture exists, so the crop screen is never
    // reached.
    QTest::mouseClick(mask, Qt::LeftButton, {}, mask->buttonCentre(mask->cancelBtn()));
    settle();
    flushDeletes();
    EXPECT_EQ(entry->presentedViewController(), nullptr);
    EXPECT_TRUE(cachedJPEGs().isEmpty());
    EXPECT_EQ(top(), entry);

    // Shot, crop, finish: one JPEG named by the time, and the answer screen for it.
    photograph(entry, page({1200, 800}));
    const QStringList files = cachedJPEGs();
    ASSERT_EQ(files.size(), 1);
    // The expected form is digits, a dot, exactly six digits and the extension, such as
    // 1234567890.123456.jpg.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d{6}\\.jpg$")).match(files.first()).hasMatch())
        << qPrintable(files.first());
    auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(top());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isUpLoadQuestion());
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    // Ties the two ends together: the answer screen works on the very file that the entry screen
    // wrote.
    EXPECT_EQ(QFileInfo(detail->photoImagePath()).fileName(), files.first());
    // Reading the file back gives an invalid format if it cannot be decoded, so this shows that
    // the file holds a whole picture and not just the right name.
    EXPECT_EQ(QImage(detail->photoImagePath()).format() != QImage::Format_Invalid, true);
    // The upload and its polls are allowed to finish before the screen is popped, so that no
    // request is left running into the next steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->shownAnswerHTML().isEmpty(); }, 10000));
    stack()->popViewController(false);
    settle();
    flushDeletes();

    // "我提交的问题" pushes the history with the bottom bar hidden.
    QTest::mouseClick(entry->QuestionHistoryButton(), Qt::LeftButton);
    settle();
    auto* list = qobject_cast<QEVMENLIOPhotoAnswerListViewController*>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    stack()->popViewController(false);
    settle();

    // "取消" closes the whole stack.
    entry->goBack();
    // Closing takes effect only once animations and events have run, so the check for null comes
    // after settle() and flushDeletes().
    settle();
    flushDeletes();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(PhotoAnswerScreensTest, APictureThatCannotBeWrittenOpensNothing) {
    startPartner();
    QEVMENLIOPhotoAnswerViewController* entry = presentEntry();
    // The media cache cannot be made: a file stands where its folder belongs.
    QFile blocker(documentsRoot() + QStringLiteral("/Cache"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // deliverPhoto() is the step behind the camera: it writes the picture, opens the answer screen
    // and returns the path. An empty path is its sign that writing failed.
    EXPECT_TRUE(entry->deliverPhoto(page({300, 200})).isEmpty());
    EXPECT_EQ(shownNote(entry), QStringLiteral("照片保存失败"));
    settle();
    EXPECT_EQ(top(), entry);
    // Without a stored file there must be no upload either.
    EXPECT_EQ(partner->requestCount(Operation::Submit), 0);
}

// Answer screen -----------------------------------------------------------------------------------

TEST_F(PhotoAnswerScreensTest, UploadShowsProgressThenTheAnswerOrTheFailureView) {
    Partner::Options options;
    // Two polls come back unsolved and the third brings the answer, hence the count of three
    // Result requests below.
    options.unsolvedPolls = 2;
    // Slows each reply so that the upload panel is still up when it is checked and photographed.
    options.replyDelayMs = 120;
    Partner& p = startPartner(options);
    QEVMENLIOPhotoAnswerViewController* entry = presentEntry();
    const QString path = entry->deliverPhoto(page({900, 500}));
    ASSERT_FALSE(path.isEmpty());
    auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(top());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->title(), QStringLiteral("问题详情"));
    EXPECT_TRUE(detail->upLoadProgressView()->isVisible());
    EXPECT_FALSE(detail->answerFailedView()->isVisible());
    EXPECT_EQ(detail->nameLabel()->text(), QStringLiteral("李明妈妈"));
    EXPECT_FALSE(detail->photoImageView()->image().isNull());
    EXPECT_TRUE(pageOf(detail)->outsideContent);
    screenshot(QStringLiteral("photoanswer-upload.png"));

    // Uploaded: the panel goes, the bar full, the wait under "正在查询中".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->upLoadProgressView()->isVisible(); }, 10000));
    EXPECT_EQ(detail->progressView()->value(), detail->progressView()->maximum());
    EXPECT_EQ(shownNote(detail), QStringLiteral("正在查询中"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->shownAnswerHTML().isEmpty(); }, 10000));
    EXPECT_EQ(shownNote(detail), QStringLiteral("查询答疑成功"));
    EXPECT_EQ(p.requestCount(Operation::Result), 3);
    // Only the poll that brings the answer loads the page; the unsolved ones before it must leave
    // it untouched.
    ASSERT_EQ(pageOf(detail)->loadedHTML.size(), 1);
    EXPECT_TRUE(pageOf(detail)->loadedHTML.first().contains(QStringLiteral("解答")));
    EXPECT_FALSE(detail->answerFailedView()->isVisible());
    screenshot(QStringLiteral("photoanswer-answer.png"));
    stack()->popViewController(false);
    settle();
    flushDeletes();

    // Never answered: eleven polls, then the failure view and no wait left.
    options.unsolvedPolls = -1;
    options.replyDelayMs = 0;
    // The second half counts on this partner's own reference; p is not used again after this call.
    Partner& never = startPartner(options);
    entry->deliverPhoto(page({900, 500}));
    // The first answer screen was popped and deleted above, so the pointer must be taken anew from
    // the top of the stack.
    detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(top());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->answerFailedView()->isVisible(); }, 15000));
    EXPECT_EQ(never.requestCount(Operation::Result), 11);
    // An empty note means that the waiting message has been taken away and does not linger over
    // the failure view.
    EXPECT_EQ(shownNote(detail), QString());
    EXPECT_FALSE(detail->upLoadProgressView()->isVisible());
    EXPECT_TRUE(pageOf(detail)->loadedHTML.isEmpty());
    // Finds the first label inside the failure view, whose text is the reason given to the user.
    const auto* label = detail->answerFailedView()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("提问失败，题目不够清晰~"));
    screenshot(QStringLiteral("photoanswer-failed.png"));
}

// A partner that is down or answers wrongly is named as the failure; the photo is not blamed.
TEST_F(PhotoAnswerScreensTest, APartnerAtFaultIsNamedInsteadOfAnUnclearPhoto) {
    const QString unreachable = QStringLiteral("提问失败，无法连接答疑服务~");
    const QString serviceFault = QStringLiteral("提问失败，答疑服务出错了~");
    // Each case breaks a different step: no connection at all, an error on the upload, and an
    // unreadable reply to a poll. Only the first counts as unreachable; in the other two the
    // service did answer, so it is named as faulty.
    const struct {
        const char* name;
        bool down;
        QSet<Operation> failing;
        QSet<Operation> notJson;
        QString words;
    } cases[] = {
        {"partner down", true, {}, {}, unreachable},
        {"upload answered HTTP 503", false, {Operation::Submit}, {}, serviceFault},
        {"poll reply not JSON", false, {}, {Operation::Result}, serviceFault},
    };
    // Presented once, in the first round, and kept; each case pushes its own answer screen onto
    // the same stack.
    QEVMENLIOPhotoAnswerViewController* entry = nullptr;
    for (const auto& c : cases) {
        Partner::Options options;
        // No poll may ever be solved, so no case can end in an answer.
        options.unsolvedPolls = -1;
        options.failing = c.failing;
        options.notJson = c.notJson;
        startPartner(options);
        // The partner is stopped before the photo is delivered, so the upload itself already finds
        // nobody there.
        if (c.down)
            stopPartner();
        if (!entry)
            entry = presentEntry();
        entry->deliverPhoto(page({600, 400}));
        auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(top());
        ASSERT_NE(detail, nullptr) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->answerFailedView()->isVisible(); }, 15000))
            << c.name;
        const auto* label = detail->answerFailedView()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.words) << c.name;
        // The words fit the label whole.
        EXPECT_GE(label->width(), label->sizeHint().width()) << c.name;
        // The reason stands in the failure view only; no note may remain beside it.
        EXPECT_EQ(shownNote(detail), QString()) << c.name;
        EXPECT_FALSE(detail->upLoadProgressView()->isVisible()) << c.name;
        if (c.down)
            screenshot(QStringLiteral("photoanswer-partner-down.png"));
        // Removes this case's answer screen, so that top() finds the next one and not the old one.
        stack()->popViewController(false);
        settle();
        flushDeletes();
    }
}

TEST_F(PhotoAnswerScreensTest, LeavingDuringThePollsSendsNoFurtherRequest) {
    Partner::Options options;
    options.unsolvedPolls = -1;
    // With slow replies, a request or a wait is still open when the screen is left after the
    // second poll.
    options.replyDelayMs = 200;
    Partner& p = startPartner(options);
    QEVMENLIOPhotoAnswerViewController* entry = presentEntry();
    entry->deliverPhoto(page({600, 400}));
    ASSERT_NE(qobject_cast<QEVMENLIOAnswerDetailViewController*>(top()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.requestCount(Operation::Result) == 2; }, 10000));
    stack()->popViewController(true);
    settle();
    // Destroys the popped screen, since settle() alone does not run deferred deletions.
    flushDeletes();
    // Longer than three reply delays, which gives a late reply time to arrive; a screen that went
    // on polling would then show up as a third request.
    QTest::qWait(700);
    EXPECT_EQ(p.requestCount(Operation::Result), 2);
    EXPECT_EQ(top(), entry);
}

TEST_F(PhotoAnswerScreensTest, AStoredAnswerIsShownAsOutsideContentWithoutAPartnerRequest) {
    Partner& p = startPartner();
    // A real picture that could be loaded, so that the placeholder seen below means the address
    // was refused and not that the file was unreadable.
    QFile secret(documentsRoot() + QStringLiteral("/secret.png"));
    ASSERT_TRUE(page({20, 20}).save(secret.fileName()));
    QEVMNLIOAnswerModel record;
    record.image_search_id = 77;
    record.is_figured_out = 1;
    record.image_url = QUrl::fromLocalFile(secret.fileName()).toString();
    record.answer_html_content =
        QStringLiteral("<p>答案</p><script>document.body.innerHTML='x'</script>");
    QEVMENLIOPhotoAnswerViewController* entry = presentEntry();
    // Built from a record instead of a photo, the screen takes its stored mode: nothing is
    // uploaded and nothing polled.
    auto* detail = push(new QEVMENLIOAnswerDetailViewController(record));
    Q_UNUSED(entry);
    EXPECT_FALSE(detail->isUpLoadQuestion());
    // In this mode the failure and progress views are not created at all, so code that serves both
    // modes has to check for null.
    EXPECT_EQ(detail->answerFailedView(), nullptr);
    EXPECT_EQ(detail->upLoadProgressView(), nullptr);
    QEVScriptedWebView* view = pageOf(detail);
    EXPECT_TRUE(view->outsideContent);
    // The HTML reaches the view unchanged, script element included; it is the outsideContent flag
    // that marks it as foreign.
    EXPECT_EQ(view->loadedHTML, QStringList{record.answer_html_content});
    // The picture at a file address is not read: the placeholder stays.
    QTest::qWait(200);
    // Tells the two pictures apart by size: the file is 20 by 20, and the shown image must have
    // the placeholder's size.
    EXPECT_EQ(detail->photoImageView()->image().size(),
              QEVImages::named(QStringLiteral("QEVMENLIOPhotoImageBg")).size());
    // Counts cannot be negative, so a sum of 0 means that none of the three operations was
    // requested.
    EXPECT_EQ(p.requestCount(Operation::Submit) + p.requestCount(Operation::Result) +
                  p.requestCount(Operation::History),
              0);

    // The page follows only a tapped http(s) link.
    const struct {
        // Three conditions must hold together: an http or https scheme, a tap, and the main frame.
        // The third and fourth rows drop one condition each, and the last three change only the
        // scheme.
        const char* url;
        bool tapped;
        bool mainFrame;
        bool allowed;
    } cases[] = {
        {"https://answers.example/page", true, true, true},
        {"http://answers.example/page", true, true, true},
        {"https://answers.example/page", false, true, false},
        {"https://answers.example/frame", true, false, false},
        {"file:///etc/passwd", true, true, false},
        {"qrc:/images/MENLIOPhoto.png", true, true, false},
        {"javascript:alert(1)", true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QEVMENLIOAnswerDetailViewController::allowsAnswerNavigation(
                      QUrl(QString::fromLatin1(c.url)), c.tapped, c.mainFrame),
                  c.allowed)
            << c.url;
    }
    // Tries the same rule through the page's own view, because the table above calls the static
    // function directly and would not notice a view that never asks it.
    EXPECT_TRUE(view->tapLink(QUrl(QStringLiteral("https://answers.example/page"))));
    EXPECT_FALSE(view->tapLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(view->loadFrame(QUrl(QStringLiteral("https://answers.example/frame"))));
}

// History -----------------------------------------------------------------------------------------

TEST_F(PhotoAnswerScreensTest, TheHistoryPagesThroughThePartnersRecords) {
    Partner& p = startPartner();
    // Gives ids 5001 to 5023, listed from the newest down: row r shows 5023 - r, so row 1 is 5022
    // and row 4 is 5019.
    p.seedHistory(kUser, 23);
    presentEntry();
    auto* list = push(new QEVMENLIOPhotoAnswerListViewController());
    EXPECT_EQ(list->title(), QStringLiteral("我的提问"));
    EXPECT_EQ(shownNote(list), QStringLiteral("加载中..."));
    QEVTableView* table = list->table();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRowsInSection(0) == 10; }, 10000));
    EXPECT_EQ(shownNote(list), QString());
    // The first ten rows filled a page, so more may follow, and the footer view stands for that
    // until the last page is in.
    EXPECT_TRUE(list->canLoadMore());
    EXPECT_NE(table->tableFooterView(), nullptr);
    settle();
    screenshot(QStringLiteral("photoanswer-history.png"));

    // Rows show the user's own name, and the abstract or "没有搜到答案" (5019 and 5012 were never
    // answered: every seventh of the seeded history).
    auto* first = static_cast<QEVMENLIOPhotoAnswerListCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nameText(), QStringLiteral("李明妈妈"));
    EXPECT_TRUE(first->questionText().startsWith(QStringLiteral("第5023题")));
    // Its details and its answer speak of its own topic.
    EXPECT_TRUE(first->questionText().endsWith(QStringLiteral("找规律")));
    EXPECT_EQ(first->answerModel()->knowledge_point, QStringLiteral("找规律"));
    EXPECT_TRUE(first->answerModel()->answer_html_content.contains(QStringLiteral("【知识点】找规律")));
    // Checks only that a time is shown, not which one.
    EXPECT_FALSE(first->timeText().isEmpty());
    auto* unanswered =
        static_cast<QEVMENLIOPhotoAnswerListCell*>(table->cellForRowAtIndexPath({0, 4}));
    ASSERT_NE(unanswered, nullptr);
    EXPECT_EQ(unanswered->answerModel()->image_search_id, 5019);
    EXPECT_EQ(unanswered->questionText(), QStringLiteral("没有搜到答案"));

    // Scrolled to the end: the next ten, then the last three end load-more.
    for (const int rows : {20, 23}) {
        // Reaching the end is what asks for the next page. The largest offset is read anew in each
        // round, because the table has grown since the last one.
        table->setContentOffset({0, table->maxOffsetY()});
        ASSERT_TRUE(QTest::qWaitFor([&] { return table->numberOfRowsInSection(0) == rows; }, 10000))
            << rows;
    }
    EXPECT_FALSE(list->canLoadMore());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    // Pages of ten, ten and three: the short third page already ends the paging, so no fourth
    // request is made just to find nothing.
    EXPECT_EQ(p.requestCount(Operation::History), 3);

    // A tap opens the stored answer, asking the partner nothing.
    table->setContentOffset({0, 0});
    settle();
    // Calls the list's selection handler directly with section 0, row 1.
    list->didSelectRowAtIndexPath(table, {0, 1});
    settle();
    auto* detail = qobject_cast<QEVMENLIOAnswerDetailViewController*>(top());
    ASSERT_NE(detail, nullptr);
    EXPECT_FALSE(detail->isUpLoadQuestion());
    EXPECT_EQ(detail->answerModel().image_search_id, 5022);
    // The page was loaded exactly once, with the HTML kept in the record, which is why no Result
    // request is needed.
    EXPECT_EQ(pageOf(detail)->loadedHTML, QStringList{detail->answerModel().answer_html_content});
    // Leaves time for a stray request to arrive before the counts are compared.
    QTest::qWait(100);
    EXPECT_EQ(p.requestCount(Operation::History), 3);
    EXPECT_EQ(p.requestCount(Operation::Result), 0);
}

TEST_F(PhotoAnswerScreensTest, EmptyAndShortHistoriesOffline) {
    // With the network reported as unreachable and no partner started, the lists can only show
    // what is stored.
    QEVNetworkMonitor::setReachableForTesting(false);
    presentEntry();
    auto* empty = new QEVMENLIOPhotoAnswerListViewController();
    // Pushed directly and not through push(), so that the note can be read before settle() runs.
    stack()->pushViewController(empty, false);
    EXPECT_EQ(empty->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(shownNote(empty), QStringLiteral("你还没有查询过问题"));
    settle();
    // The empty list is explained by the note alone; the separate view for an empty history stays
    // hidden.
    EXPECT_FALSE(empty->noQuestionHistoryView()->isVisible());
    stack()->popViewController(false);
    settle();

    // Nine stored records: all shown, no load-more.
    storeRecords(idsDown(309, 301), {305});
    auto* nine = push(new QEVMENLIOPhotoAnswerListViewController());
    EXPECT_EQ(nine->table()->numberOfRowsInSection(0), 9);
    EXPECT_FALSE(nine->canLoadMore());
    EXPECT_EQ(nine->table()->tableFooterView(), nullptr);
    // Rows are there, so the note about having asked nothing yet must not appear.
    EXPECT_EQ(shownNote(nine), QString());
}
