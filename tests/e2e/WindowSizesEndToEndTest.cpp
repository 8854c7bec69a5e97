// The running client at the window sizes a desktop user gives it: 375 × 667 (where it opens),
// 320 × 480 (the smallest) and 700 × 880, each main screen resized while it is open. At every
// size no view reaches past the window's right edge, no text is cut (one line wider than its
// label, or wrapped lines taller than it), a settings row's line and its section's note start
// where its content does and the user's own chat bubbles end at the right margin; what spans
// the window at 375 spans it at 700. Each size of each screen is saved among the test
// screenshots, to be looked at.
#include "EndToEndTest.h"

#include "devserver/DevRawClient.h"
#include "foundation/Utils.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/forum/QEVTopicMsgDetailViewController.h"
#include "screens/forum/QEVTopicMsgListViewController.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/settings/QEVAboutViewController.h"
#include "screens/settings/QEVGeneralViewController.h"
#include "screens/settings/QEVMsgNotifyTimeIntevalViewController.h"
#include "screens/settings/QEVRecMsgNotifySettingViewController.h"
#include "screens/settings/QEVSettingViewController.h"
#include "screens/web/QEVPortalViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVButton.h"
#include "ui/QEVDatePicker.h"
#include "ui/QEVDatePickerSheet.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVPagingScrollView.h"
#include "ui/QEVPickerWheel.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVSettingCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewHeaderFooterView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWebView.h"
#include "voice/FLAudioConvert.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>

using falen::devserver::test::ask;
using falen::devserver::test::mediaRequest;
using falen::devserver::test::signedInClient;
using falen::devserver::test::textRequest;
using falen::test::EndToEndTest;
using falen::test::WindowPointer;

namespace {

constexpr int kWaitMs = 30000;
constexpr qint64 kMe = 3001;
constexpr qint64 kNeighbour = 3002;
constexpr qint64 kBoard = 101;
const QSize kFirst(375, 667);
const QSize kSmallest(320, 480);
const QSize kLarge(700, 880);
const QString kOwnText = QStringLiteral("谢谢王老师，周六上午十点我们在图书馆门口等您，孩子们都很期待这次活动。");

QString describe(const QWidget* widget, const QWidget* window)
{
    QStringList chain;
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget())
        chain << QString::fromLatin1(w->metaObject()->className());
    const QRect frame(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return QStringLiteral("%1 at (%2,%3 %4×%5)")
        .arg(chain.join(QLatin1Char('<')))
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

QRect frameIn(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

//! Views the window shows, but for the pages of a pager, which lie side by side beyond it.
QList<QWidget*> shownViews(QWidget* window)
{
    QList<QWidget*> shown;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(window) || widget->size().isEmpty())
            continue;
        bool paged = false;
        for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            paged = paged || qobject_cast<QEVPagingScrollView*>(up);
        if (!paged && !qobject_cast<QEVPagingScrollView*>(widget))
            shown << widget;
    }
    return shown;
}

//! What the eye would call broken at this size: views past the right edge, one-line texts wider
//! than their label, own bubbles off the right margin.
QStringList layoutFaults(QWidget* window)
{
    QStringList faults;
    const int width = window->width();
    for (QWidget* widget : shownViews(window)) {
        const QRect frame = frameIn(widget, window);
        if (frame.right() + 1 > width)
            faults << QStringLiteral("past the right edge: ") + describe(widget, window);
        // A tail label cuts a long text with "…" by design.
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (label && !qobject_cast<const QEVTailLabel*>(label) && !label->wordWrap() && !label->text().isEmpty()
            && label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text())
            && label->fontMetrics().horizontalAdvance(label->text())
                > label->contentsRect().width() + 1)
            faults << QStringLiteral("cut \"%1\": ").arg(label->text()) + describe(widget, window);
        // Wrapped lines that need more height than the label has lose their lower half.
        if (label && !qobject_cast<const QEVTailLabel*>(label) && label->wordWrap()
            && !label->text().isEmpty() && label->textFormat() != Qt::RichText
            && label->heightForWidth(label->width()) > label->height() + 1)
            faults << QStringLiteral("lines cut \"%1\": ").arg(label->text())
                          + describe(widget, window);
        const auto* setting = qobject_cast<const QEVSettingCell*>(widget);
        if (setting && setting->separatorInset() >= 0
            && setting->separatorInset() != int(std::lround(setting->margin())))
            faults << QStringLiteral("line at %1, content at %2: ")
                          .arg(setting->separatorInset())
                          .arg(setting->margin())
                          + describe(widget, window);
        // A section's note starts where the settings rows of its table start their content.
        const auto* note = qobject_cast<const QEVTableViewHeaderFooterView*>(widget);
        const auto* noteTable = note ? qobject_cast<const QEVTableView*>(note->parentWidget())
                                     : nullptr;
        const QLabel* noteText = note ? note->findChild<const QLabel*>() : nullptr;
        if (noteTable && noteText && !noteText->text().isEmpty()) {
            for (const QEVSettingCell* cell : noteTable->findChildren<const QEVSettingCell*>()) {
                if (!cell->isVisibleTo(window))
                    continue;
                const int left =
                    frameIn(noteText, window).left() - frameIn(noteTable, window).left();
                if (left != int(std::lround(cell->margin())))
                    faults << QStringLiteral("note at %1, rows at %2: ")
                                  .arg(left)
                                  .arg(cell->margin())
                                  + describe(noteText, window);
                break;
            }
        }
        const auto* row = qobject_cast<QEVChatMessageView*>(widget);
        if (row && MessageViewStyle::isOwn(row->style())) {
            const QRect bubble = frameIn(const_cast<QEVChatMessageView*>(row)->bgBubbleButton(),
                                         window);
            if (std::abs(bubble.right() + 1 - (width - 12)) > 1)
                faults << QStringLiteral("own bubble ends at %1: ").arg(bubble.right() + 1)
                              + describe(widget, window);
        }
    }
    return faults;
}

QList<QPointer<QWidget>> spanning(QWidget* window)
{
    QList<QPointer<QWidget>> views;
    for (QWidget* widget : shownViews(window)) {
        const QRect frame = frameIn(widget, window);
        if (frame.left() <= 0 && frame.right() + 1 >= window->width())
            views << widget;
    }
    return views;
}

//! A tone of `seconds` as the recorder would keep it.
QByteArray amrTone(int seconds)
{
    QByteArray pcm(seconds * FLAudioConvert::kSampleRate * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < pcm.size() / 2; ++i)
        samples[i] = qint16(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    return QByteArray(FLAudioConvert::kAmrMagic)
        + EncodePCMToAMR(reinterpret_cast<const uchar*>(pcm.constData()), pcm.size(), 1, 16);
}

QByteArray webpPicture(const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return Utils::dataInWebPWithImage(picture).value_or(QByteArray());
}

class WindowSizesEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        // The pages as the browser engine draws them.
        QEVWebView::setFactory({});
        // The class teacher's file card, a link that opens the browser.
        const QString fixture = falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("window-sizes.json"), [](QJsonObject& demo) {
                demo.insert(QStringLiteral("boardTopics"),
                            QJsonArray{QJsonObject{
                                {QStringLiteral("class"), kBoard},
                                {QStringLiteral("from"), 2001},
                                {QStringLiteral("type"), 7},
                                {QStringLiteral("text"), QStringLiteral("本学期课程安排")},
                                {QStringLiteral("title"), QStringLiteral("课程安排.pdf")},
                                {QStringLiteral("url"),
                                 QStringLiteral("http://127.0.0.1:9/f/plan")},
                                {QStringLiteral("filetype"), 1},
                                {QStringLiteral("fileformat"), QStringLiteral("pdf")},
                                {QStringLiteral("minutesAgo"), 180}}});
            });
        ASSERT_NO_FATAL_FAILURE(startServer(fixture));
    }
    void TearDown() override
    {
        EndToEndTest::TearDown();
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    }

    //! Before the client signs in: pictures and voices both ways between the user (on another
    //! device) and a neighbour, which the first sign-in brings down with the conversation; the
    //! user's topic with pictures, which the neighbour likes and comments on.
    void seedConversationAndBoard()
    {
        auto me = signedInClient(m_server->tcpPort(), kMe, demoPassword());
        auto neighbour =
            signedInClient(m_server->tcpPort(), kNeighbour, QStringLiteral("parent3002"));
        ASSERT_TRUE(me && neighbour);
        const QByteArray voice = amrTone(3);
        neighbour->send(textRequest(11, kMe, QStringLiteral("李明妈妈，周六带孩子们去图书馆吗？")));
        neighbour->send(mediaRequest(12, kMe, 2, QStringLiteral("webp"),
                                     webpPicture(QSize(120, 90), QColor(200, 80, 60))));
        neighbour->send(mediaRequest(13, kMe, 4, QStringLiteral("amr"), voice, 3));
        me->send(mediaRequest(21, kNeighbour, 2, QStringLiteral("webp"),
                              webpPicture(QSize(400, 300), QColor(60, 140, 90))));
        me->send(mediaRequest(22, kNeighbour, 4, QStringLiteral("amr"), voice, 3));
        me->send(textRequest(23, kNeighbour, kOwnText));
        ASSERT_TRUE(sendsAccepted(*neighbour, 3));
        ASSERT_TRUE(sendsAccepted(*me, 3));

        QEVForumPublishTopicProtocol post;
        post.forumId = kBoard;
        post.text = QStringLiteral("今天的手工课作品，孩子们做得很认真，大家看看吧。");
        for (const QColor& colour :
             {QColor(230, 120, 40), QColor(40, 120, 230), QColor(90, 180, 90)}) {
            post.imageSuffixs << QStringLiteral("webp");
            post.image << webpPicture(QSize(300, 300), colour);
        }
        ASSERT_TRUE(ask(*me, 0x4105, post, 0x4106, false));
        // The neighbour answers the user's post, which leaves a comment notice for the user.
        const qint64 topicId =
            m_server->stateValue("SELECT MAX(id) FROM board_topics WHERE author = ?", kMe)
                .value_or(QString())
                .toLongLong();
        ASSERT_GT(topicId, 0);
        QEVForumPublishCommentProtocol comment;
        comment.topicId = topicId;
        comment.forumId = kBoard;
        comment.text = QStringLiteral("做得真好！");
        ASSERT_TRUE(ask(*neighbour, 0x4107, comment, 0x4108, true));
    }

    //! Waits for the service's answers (0x2102) to the last `count` messages a client sent.
    static bool sendsAccepted(falen::devserver::test::RawClient& client, int count)
    {
        while (count > 0) {
            std::optional<QEVMessagePacket> reply = client.next();
            if (!reply)
                return false;
            if (reply->readShort() == 0x2102)
                --count;
        }
        return true;
    }

    // ---- The finger

    WindowPointer pointer() { return WindowPointer(window()); }
    void tapAt(QWidget* widget)
    {
        WindowPointer finger = pointer();
        finger.tap(widget);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            m_animations->runPending();
            m_timeline->advance(400);
        }
        falen::test::flushDeletes();
    }
    void tapTabBar(int tab)
    {
        QEVTabBar* bar = shell()->tabBar();
        const int count = int(shell()->viewControllers().size());
        WindowPointer finger = pointer();
        finger.tap(finger.pointOf(bar, QPoint(bar->width() * (2 * tab + 1) / (2 * count),
                                              bar->height() / 2)));
        settle();
    }
    void tapBack(int tab)
    {
        tapAt(stackOf(tab)->navigationBar()->leftWidget());
    }
    //! Taps the first row of the table whose cell passes `test`, scrolled into view first.
    bool tapRow(QEVTableView* table, const std::function<bool(QEVTableViewCell*)>& test)
    {
        for (int section = 0; section < table->numberOfSections(); ++section) {
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
                table->scrollToRowAtIndexPath({section, row}, QEVTableViewScrollPosition::None,
                                              false);
                QEVTableViewCell* cell = table->cellForRowAtIndexPath({section, row});
                if (cell && test(cell)) {
                    tapAt(cell);
                    return true;
                }
            }
        }
        return false;
    }
    //! Waits until the page shows its text.
    bool pageShown(QEVWebView* page)
    {
        auto shown = std::make_shared<bool>(false);
        const bool ready = QTest::qWaitFor(
            [&] {
                page->evaluateJavaScript(
                    QStringLiteral("document.readyState == 'complete' && !!document.body"
                                   " && document.body.innerText.length > 0"),
                    page, [shown](const QVariant& result) { *shown = result.toBool(); });
                QTest::qWait(50);
                return *shown;
            },
            kWaitMs);
        settle();
        return ready;
    }
    //! Waits until the page is laid out for the view's width, and drawn so.
    bool pageFits(QEVWebView* page)
    {
        auto width = std::make_shared<int>(-1);
        const bool fits = QTest::qWaitFor(
            [&] {
                page->evaluateJavaScript(QStringLiteral("window.innerWidth"), page,
                                         [width](const QVariant& result) { *width = result.toInt(); });
                QTest::qWait(50);
                return *width == page->width();
            },
            kWaitMs);
        QTest::qWait(300);
        return fits;
    }
    static bool hasText(QWidget* view, const QString& text)
    {
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(),
                           [&](const QLabel* label) { return label->text() == text; });
    }

    // ---- The sizes

    //! Resizes the open window through the sizes, checking and saving each: first, smallest,
    //! large and back to the first. A screen showing a page waits for the page to take the width.
    void walkSizes(const QString& screen, QEVWebView* page = nullptr)
    {
        QList<QPointer<QWidget>> spannedAtFirst;
        const struct {
            QSize size;
            const char* name;
        } sizes[] = {{kFirst, "375x667"}, {kSmallest, "320x480"}, {kLarge, "700x880"},
                     {kFirst, "375x667-again"}};
        for (const auto& step : sizes) {
            window()->resize(step.size);
            settle();
            ASSERT_EQ(window()->size(), step.size);
            if (page) {
                ASSERT_TRUE(pageFits(page));
            }
            const QString name = QStringLiteral("%1-%2").arg(screen, QLatin1String(step.name));
            saveScreenshot(QStringLiteral("window-%1.png").arg(name));
            const QStringList faults = layoutFaults(window());
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(name) << ":\n"
                                          << qPrintable(faults.join(QLatin1Char('\n')));
            if (step.size == kLarge) {
                for (const QPointer<QWidget>& view : std::as_const(spannedAtFirst)) {
                    if (!view || !view->isVisibleTo(window()))
                        continue;
                    const QRect frame = frameIn(view, window());
                    EXPECT_TRUE(frame.left() <= 0 && frame.right() + 1 >= kLarge.width())
                        << qPrintable(name) << " stops short: "
                        << qPrintable(describe(view, window()));
                }
            }
            if (step.size == kFirst && spannedAtFirst.isEmpty())
                spannedAtFirst = spanning(window());
        }
    }
};

} // namespace

TEST_F(WindowSizesEndToEndTest, MainScreensFollowTheWindowSize)
{
    ASSERT_NO_FATAL_FAILURE(seedConversationAndBoard());
    launch();
    ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs));
    settle();
    // The service says the account was used on another device (the seeding one): "确定".
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    tapAt(QEVAlertView::visibleAlerts().constFirst()->buttonAt(0));
    ASSERT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    // "校园": the conversations under the shortcut bar.
    auto* list = qobject_cast<QEVMessageViewController*>(stackOf(0)->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->table()->numberOfSections() > 0; }, kWaitMs));
    walkSizes(QStringLiteral("conversations"));

    // A chat with text, pictures and voices both ways, at its newest message.
    ASSERT_TRUE(tapRow(list->table(), [](QEVTableViewCell* cell) {
        auto* row = qobject_cast<QEVTopicCell*>(cell);
        return row && row->topic() && row->topic()->mReceiverId == kNeighbour;
    }));
    auto* chat = qobject_cast<QEVChatViewController*>(stackOf(0)->topViewController());
    ASSERT_NE(chat, nullptr);
    // The rows of every kind, both ways, once the first page shows.
    const auto styles = [&] {
        QSet<qint64> shown;
        for (const auto& item : chat->messageItems())
            shown << item.layout->style;
        return shown;
    };
    const QSet<qint64> wanted = {MessageViewStyle::TextIn,    MessageViewStyle::TextOut,
                                 MessageViewStyle::PictureIn, MessageViewStyle::PictureOut,
                                 MessageViewStyle::VoiceIn,   MessageViewStyle::VoiceOut};
    ASSERT_TRUE(QTest::qWaitFor([&] { return styles().contains(wanted); }, kWaitMs));
    settle();
    walkSizes(QStringLiteral("chat"));
    tapBack(0);

    // The address book, from "通讯录".
    tapAt(stackOf(0)->navigationBar()->rightWidget());
    ASSERT_NE(qobject_cast<QEVContactsViewController*>(stackOf(0)->topViewController()), nullptr);
    walkSizes(QStringLiteral("address-book"));
    tapBack(0);

    // "班级圈": the board's feed with its pictures, then the neighbour's comment notice opens
    // the topic's own screen.
    tapTabBar(1);
    auto* feed = qobject_cast<QEVTopicListViewController*>(stackOf(1)->topViewController());
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->topicModel()->topicArray().size() >= 2; },
                                kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->noticeView()->isVisible(); }, kWaitMs));
    settle();
    walkSizes(QStringLiteral("board-feed"));
    tapAt(feed->noticeView());
    auto* notices = qobject_cast<QEVTopicMsgListViewController*>(stackOf(1)->topViewController());
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices->table()->numberOfRowsInSection(0) > 0; },
                                kWaitMs));
    settle();
    // The neighbour commented on a topic with pictures: the row shows its first picture at the
    // right end, inside the window, at every size.
    auto* notice =
        qobject_cast<QEVTopicMsgListCell*>(notices->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(notice, nullptr);
    for (const QSize& size : {kFirst, kLarge}) {
        window()->resize(size);
        settle();
        const QRect preview = frameIn(notice->topicImageView(), window());
        EXPECT_TRUE(notice->topicImageView()->isVisibleTo(window()));
        EXPECT_EQ(preview.left(), size.width() - 70) << size.width();
        EXPECT_EQ(preview.size(), QSize(60, 60));
    }
    walkSizes(QStringLiteral("board-notices"));
    ASSERT_TRUE(tapRow(notices->table(), [](QEVTableViewCell*) { return true; }));
    auto* detail =
        qobject_cast<QEVTopicMsgDetailViewController*>(stackOf(1)->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->table()->numberOfRowsInSection(0) > 0; },
                                kWaitMs));
    settle();
    walkSizes(QStringLiteral("topic-detail"));
    tapBack(1);
    tapBack(1);

    // "学习" and "发现": the service's web portals.
    for (const int tab : {2, 3}) {
        tapTabBar(tab);
        auto* portal = qobject_cast<QEVPortalViewController*>(stackOf(tab)->topViewController());
        ASSERT_NE(portal, nullptr);
        ASSERT_TRUE(pageShown(portal->webView()));
        walkSizes(tab == 2 ? QStringLiteral("learning") : QStringLiteral("discovery"),
                  portal->webView());
    }

    // "我", its settings, and the client's introduction in the browser.
    tapTabBar(4);
    walkSizes(QStringLiteral("me"));
    QEVTableView* meTable = stackOf(4)->topViewController()->findChild<QEVTableView*>();
    ASSERT_NE(meTable, nullptr);
    ASSERT_TRUE(tapRow(meTable, [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("设置"));
    }));
    auto* settings = qobject_cast<QEVSettingViewController*>(stackOf(4)->topViewController());
    ASSERT_NE(settings, nullptr);
    walkSizes(QStringLiteral("settings"));
    // "通用", whose note under the reset row starts where the rows do.
    ASSERT_TRUE(tapRow(settings->table(), [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("通用"));
    }));
    ASSERT_NE(qobject_cast<QEVGeneralViewController*>(stackOf(4)->topViewController()), nullptr);
    walkSizes(QStringLiteral("general"));
    tapBack(4);
    // The reminder period in a window, its start picked on the wheels: turned past the end,
    // the hours that cannot be chosen show pale.
    ASSERT_TRUE(tapRow(settings->table(), [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("新消息提醒"));
    }));
    auto* reminders =
        qobject_cast<QEVRecMsgNotifySettingViewController*>(stackOf(4)->topViewController());
    ASSERT_NE(reminders, nullptr);
    ASSERT_TRUE(tapRow(reminders->table(), [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("信息提醒时间段"));
    }));
    auto* period =
        qobject_cast<QEVMsgNotifyTimeIntevalViewController*>(stackOf(4)->topViewController());
    ASSERT_NE(period, nullptr);
    walkSizes(QStringLiteral("reminder-period"));
    if (period->table()->numberOfSections() == 1) {
        auto* allDay = qobject_cast<QEVSettingTitleSwitchCell*>(
            period->table()->cellForRowAtIndexPath({0, 0}));
        ASSERT_NE(allDay, nullptr);
        tapAt(allDay->aSwitch());
    }
    ASSERT_EQ(period->table()->numberOfSections(), 2);
    ASSERT_TRUE(tapRow(period->table(), [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("开始时间"));
    }));
    QEVDatePickerSheet* sheet = period->datePickerSheet();
    ASSERT_NE(sheet, nullptr);
    falen::test::ManualAnimations::runPending();
    QEVPickerWheel* hours = sheet->datePicker()->hourWheel();
    const int latest = sheet->maxDate().time().hour();
    ASSERT_LT(latest, 22);
    const int turn = latest - 1 - hours->currentRow();
    WindowPointer finger = pointer();
    const QPoint middle = finger.pointOf(hours);
    finger.drag(middle, middle - QPoint(0, turn * QEVPickerWheel::kRowHeight));
    settle();
    ASSERT_EQ(hours->currentRow(), latest - 1);
    walkSizes(QStringLiteral("reminder-sheet"));
    tapAt(sheet->tapArea());
    falen::test::ManualAnimations::runPending();
    settle();
    tapBack(4);
    tapBack(4);
    ASSERT_TRUE(tapRow(settings->table(), [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("关于Orvia“Falen”"));
    }));
    auto* about = qobject_cast<QEVAboutViewController*>(stackOf(4)->topViewController());
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(tapRow(about->table(), [](QEVTableViewCell* cell) {
        return hasText(cell, QStringLiteral("介绍页"));
    }));
    auto* browser = qobject_cast<QEVWebViewController*>(stackOf(4)->topViewController());
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(pageShown(browser->webView()));
    walkSizes(QStringLiteral("browser"), browser->webView());
}
