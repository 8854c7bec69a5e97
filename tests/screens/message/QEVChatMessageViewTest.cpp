// The message row on screen: touches, the marks and their sheets, links and the picture's
// relayout, with the real image loader on a loopback server.
#include "../../ui/LocalHttpServer.h"
#include "../../ui/UiTestSupport.h"
#include "ChatRowTestSupport.h"

#include "entity/QEVContactUser.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVNewsCardView.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVStretchImageView.h"

#include <QBuffer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using falen::test::addReceivers;
using falen::test::chatMessage;
using falen::test::LocalHttpServer;

namespace {

// Builds chat rows inside a test window, drives them with synthetic mouse events, posted
// notifications and a hand-advanced timeline, then checks the widgets and the signals that come
// out. The fixture signs an account in before the test body and keeps track of the rows made; its
// helpers place a row, hold a long press and fetch the open action sheet. Messages are shared with
// their rows, so a test can change a message in place and then see what makes the row read it
// again. Signal spies are attached straight after a row is made and before the event loop runs, so
// that a late load cannot be missed.
constexpr qint64 kOwnId = falen::test::ChatRowAccount::kOwnId;
constexpr qint64 kTeacherId = falen::test::ChatRowAccount::kTeacherId;

// Encodes a plain one-colour picture. The tests care about its size, from which the row's layout
// is worked out, and about it differing from the placeholder.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return falen::test::pngBytes(image);
}

// Compares by content: QPixmap has no equality operator, so both sides are turned into QImage
// first. A false result against "Thumb_Placeholder" is how the picture test knows that a real
// picture has arrived.
bool sameImage(const QPixmap& shown, const char* name)
{
    return shown.toImage() == QEVImages::named(QString::fromLatin1(name)).toImage();
}

// Fixture for one signed-in account and a window holding the rows. The window is the parent of the
// rows and owns them; the fixture only watches them.
class ChatMessageViewTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // Static, so the number goes on rising across the tests of one run: the first gets 81001,
        // the next 81002. No two tests in a run share an account number. A failed assertion here
        // makes GoogleTest skip the test body.
        static qint64 user = 81000;
        ASSERT_TRUE(falen::test::ChatRowAccount::setUp(++user));
    }
    void TearDown() override
    {
        // Drops the watching pointers and deletes no row, since the rows belong to the window. The
        // account and then the base fixture are undone in the reverse of the order in which SetUp
        // made them.
        rows.clear();
        falen::test::flushDeletes();
        falen::test::ChatRowAccount::tearDown();
        KeyWindowTest::TearDown();
    }
    // Makes a shown row whose index is the number of rows made before it. That number also sets
    // its place: the first sits at y 0, the second at 70. Rows higher than 70 overlap the next
    // one, which does no harm because the tests send events to a widget directly and not to a spot
    // in the window.
    QEVChatMessageView* row(const QEVMessagePtr& message, bool multi = false, bool pill = false)
    {
        auto* view = new QEVChatMessageView(message, multi, pill, rows.size(), window.get());
        view->move(0, 70 * int(rows.size()));
        view->show();
        rows << view;
        return view;
    }
    // Holds the button at the view's centre while the timeline, not the real clock, passes the
    // recognizer's minimum. The further 3000 ms with the button still down, and the release after
    // them, give a second report or a stray tap the chance to show up.
    void longPress(QWidget* view, QEVManualTimeline& timeline)
    {
        const QPoint centre = view->rect().center();
        QTest::mousePress(view, Qt::LeftButton, {}, centre);
        timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec);
        timeline.advance(3000);
        QTest::mouseRelease(view, Qt::LeftButton, {}, centre);
    }
    //! The one action sheet shown, after its slide-in.
    static QEVActionSheet* shownSheet()
    {
        // Null means no sheet or more than one, so a non-null result proves that exactly one is
        // up.
        const auto sheets = QEVActionSheet::visibleSheets();
        return sheets.size() == 1 ? sheets.first() : nullptr;
    }

    // QPointer turns null when its row is deleted, as the picture test does by hand. The entry
    // stays in the list, so the index and position of later rows still move on.
    QList<QPointer<QEVChatMessageView>> rows;
};

} // namespace

// Two rows, one received and one sent, are long-pressed in turn. The row itself opens no menu
// here: it reports through its signal, and the test then works the shared menu as an owner would.
TEST_F(ChatMessageViewTest, LongPressReportsOnceAndAHiddenMenuClearsEveryHighlight)
{
    QEVManualTimeline timeline;
    auto* text = row(chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("明天见")));
    auto* voice = row(chatMessage(MessageContentType::Voice, kOwnId, QStringLiteral("a.amr")));
    QSignalSpy textMenus(text, &QEVChatMessageView::showMenuFormView);
    QSignalSpy voiceMenus(voice, &QEVChatMessageView::showMenuFormView);

    // The press lands on the text label, yet the report must name the bubble button, the same
    // widget the voice row reports when its bubble is pressed.
    longPress(text->contentLabel(), timeline);
    ASSERT_EQ(textMenus.size(), 1);
    EXPECT_EQ(textMenus.at(0).at(1).value<QWidget*>(), text->bgBubbleButton());
    // The third argument joins kind and direction: a text from the teacher gives TextIn, and the
    // own voice message below gives VoiceOut.
    EXPECT_EQ(textMenus.at(0).at(2).toLongLong(), MessageViewStyle::TextIn);
    longPress(voice->bgBubbleButton(), timeline);
    ASSERT_EQ(voiceMenus.size(), 1);
    EXPECT_EQ(voiceMenus.at(0).at(2).toLongLong(), MessageViewStyle::VoiceOut);
    // The second long press must leave the first row's highlight alone; it is the menu's hiding
    // that takes highlights away.
    EXPECT_TRUE(text->isBubbleHighlighted());
    EXPECT_TRUE(voice->isBubbleHighlighted());
    EXPECT_EQ(textMenus.size(), 1); // the release after the press is no second report

    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    menu->setMenuItems({{QStringLiteral("删除"), [] {}}});
    // The menu is aimed at the voice bubble alone. The text row must lose its highlight as well,
    // so rows have to react to the menu's hiding whoever its target was.
    menu->setTargetRect(QRectF(voice->bgBubbleButton()->rect()), voice->bgBubbleButton());
    menu->setMenuVisible(true);
    menu->setMenuVisible(false);
    EXPECT_FALSE(text->isBubbleHighlighted());
    EXPECT_FALSE(voice->isBubbleHighlighted());
}

// Covers the short touch, which highlights at the press itself without waiting for the long-press
// time. A voice bubble answers to it and a text bubble does not.
TEST_F(ChatMessageViewTest, TouchHighlightsPictureAndVoiceBubblesOnly)
{
    auto* text = row(chatMessage(MessageContentType::Text, kOwnId, QStringLiteral("好")));
    auto* voice = row(chatMessage(MessageContentType::Voice, kTeacherId, QStringLiteral("a.amr")));
    const QPoint in = voice->bgBubbleButton()->rect().center();
    QTest::mousePress(voice->bgBubbleButton(), Qt::LeftButton, {}, in);
    EXPECT_TRUE(voice->isBubbleHighlighted());
    // Dragging to a point outside the button with the mouse still down must take the highlight off
    // before the release.
    QTest::mouseMove(voice->bgBubbleButton(), QPoint(-50, -50));
    EXPECT_FALSE(voice->isBubbleHighlighted());
    // Ends the first press outside the bubble, so no button is still held when the text bubble is
    // pressed.
    QTest::mouseRelease(voice->bgBubbleButton(), Qt::LeftButton, {}, QPoint(-50, -50));
    QTest::mousePress(text->bgBubbleButton(), Qt::LeftButton, {}, in);
    EXPECT_FALSE(text->isBubbleHighlighted());
    QTest::mouseRelease(text->bgBubbleButton(), Qt::LeftButton, {}, in);
}

// The mark is derived from the receivers' states: with one receiver, Sending gives Hidden, Offline
// gives Failed and Accepted gives Hidden. The row holds the mark it last worked out and does so
// anew on a notification about its own message or on a tap on the mark, not at the moment the
// state changes.
TEST_F(ChatMessageViewTest, SendMarkFollowsTheFirstReceiverAndOffersResend)
{
    auto single = chatMessage(MessageContentType::Text, kOwnId, QStringLiteral("你好"));
    addReceivers(*single, {MessageState::Sending});
    auto* one = row(single);
    EXPECT_EQ(one->statusType(), SendStatusType::Hidden);
    EXPECT_TRUE(one->msgStatusButton()->isHidden());
    QSignalSpy resends(one, &QEVChatMessageView::didReSendMessage);

    // Another message's news changes nothing; this one's shows the failure.
    single->mReceivers[0].msgState = MessageState::Offline;
    auto other = chatMessage(MessageContentType::Text, kOwnId, QStringLiteral("x"));
    // The row's own receiver is already Offline here, so a row that refreshed on any message's
    // news would turn to Failed at this point. Staying Hidden proves that it compares the posted
    // message with its own.
    QEVNotificationCenter::defaultCenter()->postObject(QEVNotifySendMessageStatusChanged, other);
    EXPECT_EQ(one->statusType(), SendStatusType::Hidden);
    QEVNotificationCenter::defaultCenter()->postObject(QEVNotifySendMessageStatusChanged, single);
    EXPECT_EQ(one->statusType(), SendStatusType::Failed);
    EXPECT_TRUE(one->msgStatusButton()->isVisible());
    EXPECT_TRUE(sameImage(one->msgStatusButton()->image(), "Msg_send_status_failed"));

    // A tap on the failed mark asks first; the resend signal comes only from the sheet's confirm
    // button.
    QTest::mouseClick(one->msgStatusButton(), Qt::LeftButton);
    QEVActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("重新发送"));
    EXPECT_EQ(sheet->buttonTitles(), QStringList({QStringLiteral("确定"), QStringLiteral("取消")}));
    EXPECT_EQ(sheet->tag(), QEVChatMessageView::kResendSheetTag);
    // Buttons are numbered in the order of their titles, so 1 is cancel and 0 is confirm. After
    // the cancel the mark must still be able to open the sheet again.
    QTest::mouseClick(sheet->buttonAt(1), Qt::LeftButton);
    EXPECT_EQ(resends.size(), 0);
    QTest::mouseClick(one->msgStatusButton(), Qt::LeftButton);
    ASSERT_NE(shownSheet(), nullptr);
    QTest::mouseClick(shownSheet()->buttonAt(0), Qt::LeftButton);
    EXPECT_EQ(resends.size(), 1);
    // The mark itself waits for the message's news.
    EXPECT_EQ(one->statusType(), SendStatusType::Failed);
    // Accepted after all, its news not come yet: a tap finds it sent and offers nothing.
    single->setAllReceiverStates(MessageState::Accepted);
    // The tap itself reads the message's state again. It finds Accepted, hides the mark and opens
    // no sheet, and the count of resends stays at 1.
    QTest::mouseClick(one->msgStatusButton(), Qt::LeftButton);
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(one->statusType(), SendStatusType::Hidden);
    EXPECT_EQ(resends.size(), 1);

    // Several receivers: the group mark while sending, the delivery list on a tap; a timed-out
    // message (the server never took it) fails there too.
    auto several = chatMessage(MessageContentType::Text, kOwnId, QStringLiteral("通知"));
    // Both receivers are still Sending, the state that hid the mark in the single row. In a row
    // made with the multi flag it shows the success picture instead, because the mark is the way
    // to the delivery list.
    addReceivers(*several, {MessageState::Sending, MessageState::Sending});
    auto* group = row(several, true);
    EXPECT_TRUE(sameImage(group->msgStatusButton()->image(), "Msg_send_status_success"));
    QSignalSpy checks(group, &QEVChatMessageView::didCheckMessageStatusGroupMessage);
    QTest::mouseClick(group->msgStatusButton(), Qt::LeftButton);
    EXPECT_EQ(checks.size(), 1);
    // Setting the state changes nothing on screen by itself; the post on the next line makes the
    // group row work out its mark again.
    several->setAllReceiverStates(MessageState::TimedOut);
    QEVNotificationCenter::defaultCenter()->postObject(QEVNotifySendMessageStatusChanged, several);
    EXPECT_EQ(group->statusType(), SendStatusType::Failed);
}

// Follows a reply request from open to answered. The reply state must be set before the row is
// made, as the row takes its button or its status picture from it then.
TEST_F(ChatMessageViewTest, QuickReplySheetPicksAReplyOnce)
{
    auto message = chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("作业已布置"));
    message->reply = MessageReplyState::Requested;
    auto* view = row(message);
    EXPECT_EQ(view->qReplyType(), QuickReplyState::CanReply);
    EXPECT_TRUE(view->quickReplyButton()->isVisible());
    EXPECT_TRUE(view->replyStatusImageView()->isHidden());
    QSignalSpy replies(view, &QEVChatMessageView::didQuickReplyMessageWithContent);

    QTest::mouseClick(view->quickReplyButton(), Qt::LeftButton);
    ASSERT_NE(shownSheet(), nullptr);
    EXPECT_EQ(shownSheet()->title(), QStringLiteral("快速回复"));
    EXPECT_EQ(shownSheet()->buttonTitles(),
              quickReplyTexts() + QStringList{QStringLiteral("取消")});
    // The sheet lists the three reply texts at 0 to 2 and puts cancel last, at 3. Cancelling must
    // leave the request open for the second try below.
    QTest::mouseClick(shownSheet()->buttonAt(3), Qt::LeftButton); // cancel: nothing
    EXPECT_EQ(replies.size(), 0);
    EXPECT_EQ(view->qReplyType(), QuickReplyState::CanReply);

    QTest::mouseClick(view->quickReplyButton(), Qt::LeftButton);
    // Index 1 is the second reply text. The pick sends that text in the signal and at once changes
    // the row to its replied state, with status picture 2, without waiting for a notification.
    QTest::mouseClick(shownSheet()->buttonAt(1), Qt::LeftButton);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.at(0).at(1).toString(), QStringLiteral("谢谢老师关心。"));
    EXPECT_EQ(view->qReplyType(), QuickReplyState::RepliedThanksForCare);
    EXPECT_TRUE(view->quickReplyButton()->isHidden());
    EXPECT_TRUE(view->replyStatusImageView()->isVisible());
    EXPECT_TRUE(sameImage(view->replyStatusImageView()->image(), "Reply_type_2"));
    QTest::mouseClick(view->quickReplyButton(), Qt::LeftButton); // no sheet any more
    EXPECT_EQ(shownSheet(), nullptr);

    // A message answered earlier needs no pick: the new row finds its status picture from the
    // stored reply text, here picture 3.
    auto replied = chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("x"));
    replied->reply = MessageReplyState::Replied;
    replied->replyContent = QStringLiteral("收到");
    EXPECT_TRUE(sameImage(row(replied)->replyStatusImageView()->image(), "Reply_type_3"));
}

// Emits the label's link signal by hand, so the row's sorting of links is tested apart from the
// label's finding of them.
TEST_F(ChatMessageViewTest, LinksGoOutByTheirKindAndTheAvatarToItsPage)
{
    auto* view = row(chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("x")));
    QSignalSpy web(view, &QEVChatMessageView::didclickedWithHttp);
    QSignalSpy phone(view, &QEVChatMessageView::didclickedWithTel);
    QEVMessageLable* label = view->contentLabel();
    // A link goes out only with a known prefix, its colon and something after it;
    // "TEL:13812345678" leaves as "13812345678". The other five are dropped: two have nothing
    // after the colon, one has no colon, one has an unknown prefix and one has no prefix.
    for (const char* link : {"URL:http://a.example.cn/x", "TEL:13812345678", "URL:", "TEL:",
                             "URL", "MAIL:a@b.cn", "http://a.cn"})
        Q_EMIT label->didSelectLinkWithURL(label, QString::fromLatin1(link));
    ASSERT_EQ(web.size(), 1);
    EXPECT_EQ(web.at(0).at(1).toString(), QStringLiteral("http://a.example.cn/x"));
    ASSERT_EQ(phone.size(), 1);
    EXPECT_EQ(phone.at(0).at(1).toString(), QStringLiteral("13812345678"));

    QSignalSpy pages(view, &QEVChatMessageView::didGoUserPage);
    QTest::mouseClick(view->avatarImageButton(), Qt::LeftButton);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.at(0).at(0).toLongLong(), kTeacherId);
}

// Follows a picture row from placeholder to loaded, then the cases in which the size is known from
// the start and no relayout may be told. The steps share the image loader's memory and the
// server's request counts, so their order matters.
TEST_F(ChatMessageViewTest, PictureRowRelaysOutOnlyWhenItsPictureBringsANewSize)
{
    LocalHttpServer server;
    server.setBody(QStringLiteral("/t.png"), png(QSize(1000, 500)));
    const QEVChatMessageLayoutEnvironment environment = QEVChatMessageLayoutEnvironment::current();
    // Two addresses joined by '#'. The row loads the first; the second points away from the test
    // server, so a row that fetched it instead would not get the 1000 × 500 picture.
    const QString content = server.url(QStringLiteral("/t.png")).toString()
        + QStringLiteral("#http://127.0.0.1:9/big.png");
    auto message = chatMessage(MessageContentType::Picture, kTeacherId, content);
    auto* view = row(message);
    QSignalSpy relayouts(view, &QEVChatMessageView::didRelayoutMessage);
    // No event loop has run since the row was made, so this is the layout before the load: a 60 ×
    // 60 picture area in a row 84 high.
    EXPECT_EQ(view->height(), 84);
    EXPECT_EQ(view->contentImageView()->size(), QSize(60, 60));
    ASSERT_TRUE(relayouts.wait(5000));
    // Worked out by the layout function itself from the loaded size, with both flags false as in
    // the row above. The flags and the environment must match the row's, or the frames would
    // differ for reasons other than the picture.
    const QEVChatMessageLayout expected =
        layoutChatMessage(*message, false, false, environment, QSizeF(1000, 500));
    EXPECT_EQ(view->layout()->pictureFrame, expected.pictureFrame);
    EXPECT_EQ(view->contentImageView()->geometry(), expected.pictureFrame.toRect());
    EXPECT_EQ(view->bgBubbleImageView()->geometry(), expected.bubble.toRect());
    // The layout's height may have a fraction while a widget's is whole, so the row rounds up:
    // 100.2 would become 101. Rounding down would cut off the bottom edge.
    EXPECT_EQ(view->height(), int(std::ceil(expected.height)));
    EXPECT_EQ(server.requestCount(QStringLiteral("/t.png")), 1);

    // A row made again with that layout (a list brings it back) shows the picture from memory,
    // or loads it again once memory lost it, and never tells: the size did not change.
    const std::shared_ptr<const QEVChatMessageLayout> loaded = view->layout();
    // Made directly because the fixture's helper takes no ready layout. It is still added to the
    // list so that the fixture watches it.
    auto* again = new QEVChatMessageView(message, false, false, 1, window.get(), loaded);
    rows << again;
    QSignalSpy againTold(again, &QEVChatMessageView::didRelayoutMessage);
    // Checked before the event loop runs, so the picture can only have come from memory; the
    // request count staying at 1 agrees.
    EXPECT_FALSE(sameImage(again->contentImageView()->image(), "Thumb_Placeholder"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/t.png")), 1);
    QEVImageLoader::resetForTesting();
    auto* evicted = new QEVChatMessageView(message, false, false, 1, window.get(), loaded);
    rows << evicted;
    QSignalSpy evictedTold(evicted, &QEVChatMessageView::didRelayoutMessage);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sameImage(evicted->contentImageView()->image(), "Thumb_Placeholder"); }));
    // And a new row of a picture memory holds is laid out at its size at once.
    auto* atHand = row(chatMessage(MessageContentType::Picture, kOwnId, content));
    QSignalSpy atHandTold(atHand, &QEVChatMessageView::didRelayoutMessage);
    EXPECT_TRUE(atHand->layout()->pictureLoaded);
    EXPECT_EQ(atHand->contentImageView()->size(), expected.pictureFrame.size().toSize());
    // Runs the event loop a little longer so that a late relayout signal could still arrive. The
    // three counts are added up, and a sum of 0 means that none of the rows told.
    QTest::qWait(50);
    EXPECT_EQ(againTold.size() + evictedTold.size() + atHandTold.size(), 0);

    // The parent's own picture the server has not taken (on its way, or failed) shows from its
    // file in the media folder, named by the message alone.
    const QString ownFile = QStringLiteral("16.5.webp");
    QFile sent(Utils::cachePathForMedia(ownFile));
    ASSERT_TRUE(sent.open(QIODevice::WriteOnly));
    sent.write(png(QSize(40, 30)));
    // Closing writes out what QFile still buffers. The row made next reads this file, and without
    // the close it could find it incomplete.
    sent.close();
    auto* unsent = row(chatMessage(MessageContentType::Picture, kOwnId, ownFile), false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsent->contentImageView()->size() == QSize(40, 30); }));
    EXPECT_FALSE(sameImage(unsent->contentImageView()->image(), "Thumb_Placeholder"));

    // Pictures that give none keep the placeholder at 21 × 21. A failed load tells once it
    // failed; the own picture whose file is gone, a file address from the server (a picture
    // outside the media folder, never read) and an address that failed lately give nothing at
    // once, so their rows are laid out that way from the start and never tell.
    QTemporaryDir elsewhere;
    // A real 40 × 40 picture, so that a row that did read it would show that size and fail the 21
    // × 21 check below, where an unreadable file would prove nothing.
    QFile secret(elsewhere.filePath(QStringLiteral("secret.png")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(png(QSize(40, 40)));
    secret.close();
    const QString fileAddress = QUrl::fromLocalFile(secret.fileName()).toString();
    const QString missing = server.url(QStringLiteral("/missing.png")).toString();
    // The order counts: the first entry makes the server's address fail and tells, and the last
    // uses the same address while that failure is still remembered, so it is silent.
    const struct {
        QString address;
        bool tells;
    } failures[] = {{missing, true},
                    {QStringLiteral("17.5.webp"), false},
                    {fileAddress + QLatin1Char('#') + fileAddress, false},
                    {missing, false}};
    for (const auto& [address, tells] : failures) {
        auto* failed = row(chatMessage(MessageContentType::Picture, kOwnId, address), false, true);
        QSignalSpy told(failed, &QEVChatMessageView::didRelayoutMessage);
        // The wait returns whether a signal came. A telling row ends the wait as soon as it tells,
        // up to 5 seconds; a silent one is watched for 100 ms and must give false.
        EXPECT_EQ(told.wait(tells ? 5000 : 100), tells) << address.toStdString();
        EXPECT_EQ(failed->contentImageView()->size(), QSize(21, 21));
        // The bubble is the picture plus a fixed surround: 21 + 16 wide and 21 + 8 high.
        EXPECT_EQ(failed->bgBubbleImageView()->size(), QSize(37, 29));
        EXPECT_EQ(failed->height(), 100);
        EXPECT_TRUE(sameImage(failed->contentImageView()->image(), "Thumb_Placeholder"));
    }
    // Two rows used this address, but the second was answered from the remembered failure, so the
    // server saw one request.
    EXPECT_EQ(server.requestCount(QStringLiteral("/missing.png")), 1);

    // A tap on the picture hands its view to the owner; a row gone before its load is skipped.
    qRegisterMetaType<QEVImageView*>();
    // The pointer type is registered before the spy is made, because QSignalSpy keeps each
    // argument in a QVariant and has to know its type. The click goes to the bubble button, while
    // the signal carries the picture view.
    QSignalSpy taps(view, &QEVChatMessageView::didClicekWithImageView);
    QTest::mouseClick(view->bgBubbleButton(), Qt::LeftButton);
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(1).value<QEVImageView*>(), view->contentImageView());
    server.setBody(QStringLiteral("/late.png"), png(QSize(10, 10)));
    // Deleted before the event loop runs, so the load is still under way when its row goes.
    delete row(chatMessage(MessageContentType::Picture, kTeacherId,
                           server.url(QStringLiteral("/late.png")).toString()));
    // Gives the picture time to arrive with its row gone. There is nothing to compare; an answer
    // delivered to the deleted row would show as a crash.
    QTest::qWait(100);
}

// The flower message is made without content, so the sentence comes from the row and not from the
// message. The news message after it holds no articles and must give a row of height 0 with style
// 0.
TEST_F(ChatMessageViewTest, FlowerRowsShowTheTextAndTheFlower)
{
    auto* view = row(chatMessage(MessageContentType::Flower, kTeacherId));
    EXPECT_EQ(view->contentLabel()->text(), QStringLiteral("王老师奖励了小明一朵小红花。"));
    EXPECT_TRUE(sameImage(view->contentImageView()->image(), "MessageFlower"));
    EXPECT_EQ(view->style(), MessageViewStyle::FlowerIn);
    auto news = chatMessage(MessageContentType::News, kTeacherId, QStringLiteral(R"({"template":7})"));
    auto* empty = row(news);
    EXPECT_EQ(empty->height(), 0);
    EXPECT_EQ(empty->style(), 0);
}

// News rows show a card in place of a bubble: a tap reports an article, and a long press reports
// the mask over the card.
TEST_F(ChatMessageViewTest, NewsCardTapsSendTheirArticleAndALongPressMasksTheCard)
{
    QEVManualTimeline timeline;
    const QString json = QStringLiteral(
        R"({"template":4,"articleCount":2,"articles":[)"
        R"({"title":"春游","picUrl":"","url":"http://news.example.com/1"},)"
        R"({"title":"家长会","picUrl":"","url":""}]})");
    auto* news = row(chatMessage(MessageContentType::News, kOwnId, json));
    ASSERT_TRUE(news->newsCardView());
    // The card keeps 15 free at the left and right, so a window 320 wide gives a card of 290. With
    // 16 above and 16 below the card's 140, the row comes to 172.
    EXPECT_EQ(news->newsCardView()->geometry(), QRect(15, 16, window->width() - 30, 140));
    EXPECT_EQ(news->height(), 172);
    // Nothing of a bubble row: a card looks the same whoever sent it.
    EXPECT_EQ(news->findChildren<QEVStretchImageView*>().size(), 0);
    EXPECT_EQ(news->statusType(), 0);

    QSignalSpy clicks(news, &QEVChatMessageView::didClickdNewsURL);
    QSignalSpy menus(news, &QEVChatMessageView::showMenuFormView);
    const auto taps = news->newsCardView()->findChildren<QEVButton*>();
    ASSERT_EQ(taps.size(), 2);
    // The second button belongs to the second article, as the title in the signal confirms. Its
    // address is empty, yet the tap is still reported, so a receiver must be ready for an empty
    // one.
    QTest::mouseClick(taps.at(1), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    const QVariantMap article = clicks.at(0).at(1).toMap();
    EXPECT_EQ(article.value(QStringLiteral("title")).toString(), QStringLiteral("家长会"));
    EXPECT_EQ(article.value(QStringLiteral("url")).toString(), QString()); // unchanged, even empty

    longPress(taps.at(0), timeline);
    ASSERT_EQ(menus.size(), 1);
    // The press was on one article's button, but the report names the mask, which covers the whole
    // card and is the news row's form of highlight.
    EXPECT_EQ(menus.at(0).at(1).value<QWidget*>(), news->newsMaskView());
    EXPECT_EQ(menus.at(0).at(2).toLongLong(), MessageViewStyle::NewsMulti1);
    EXPECT_EQ(news->newsMaskView()->geometry(), news->newsCardView()->geometry());
    EXPECT_TRUE(news->newsMaskView()->isVisible());
    EXPECT_EQ(clicks.size(), 1); // the release after the press is no tap

    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    menu->setMenuItems({{QStringLiteral("删除"), [] {}}});
    menu->setTargetRect(QRectF(news->newsMaskView()->rect()), news->newsMaskView());
    menu->setMenuVisible(true);
    // Hiding the menu must take the mask away, just as it clears the highlight of a bubble.
    menu->setMenuVisible(false);
    EXPECT_FALSE(news->newsMaskView()->isVisible());

    // A message with nothing to show stays an empty row.
    auto* empty = row(chatMessage(MessageContentType::News, kTeacherId,
                                  QStringLiteral(R"({"template":1,"articleCount":0})")));
    // With no articles there is no card at all, so code that uses the card view must first check
    // it for null.
    EXPECT_EQ(empty->height(), 0);
    EXPECT_FALSE(empty->newsCardView());
}
