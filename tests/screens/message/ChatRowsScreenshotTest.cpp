// Screenshots of message rows and of the input area's views, written to
// "<build>/screenshots" to be looked at by eye.
#include "../../ui/LocalHttpServer.h"
#include "../../ui/UiTestSupport.h"
#include "ChatRowTestSupport.h"
#include "ChatRowsScreenshotFixture.h"

#include "entity/QEVContactParent.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>

using falen::test::addReceivers;
using falen::test::chatMessage;

using falen::test::screenshotPath;

namespace {

constexpr qint64 kOwnId = falen::test::ChatRowAccount::kOwnId;
constexpr qint64 kTeacherId = falen::test::ChatRowAccount::kTeacherId;

// The gradient fills the whole rectangle first, because a new QImage has undefined pixels. Both
// ellipses reach past the edges and are clipped to look like hills.
QByteArray photo()
{
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(120, 180, 240));
    sky.setColorAt(1, QColor(250, 240, 200));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(80, 150, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(-60, 130, 260, 160));
    painter.drawEllipse(QRectF(120, 140, 260, 160));
    // The painter is still in scope when the image is encoded, so painting is ended explicitly
    // first.
    painter.end();
    return falen::test::pngBytes(image);
}

// Returns a widget without a parent, so the caller owns it; the tests hold it in a `unique_ptr`,
// which also deletes the views placed on it. The background is filled from the palette, so the
// grab has an even grey behind the views.
QWidget* page(int height)
{
    auto* view = new QWidget;
    view->setFixedSize(375, height);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(235, 236, 240));
    view->setPalette(palette);
    return view;
}

class ChatRowsScreenshotTest : public falen::test::ChatRowsScreenshotFixture {
protected:
    // The number selects the user database that the base fixture opens for this test's account.
    ChatRowsScreenshotTest()
        : ChatRowsScreenshotFixture(82001)
    {
    }
};

} // namespace

// Builds nine messages covering text, pictures, voice and flowers in both directions, waits for
// both pictures to settle, and only then stacks the rows, since a row's height can change when its
// picture is laid out.
TEST_F(ChatRowsScreenshotTest, ColumnOfRows)
{
    QEVManualTimeline timeline;
    falen::test::LocalHttpServer server;
    // Only this path is given a body. "/gone.png" gets none, which is what makes the picture in
    // row 3 fail.
    server.setBody(QStringLiteral("/photo.png"), photo());
    const QDateTime now = QEVClock::now();

    // Parallel lists: the entry at one index in `pills` belongs to the message at the same index.
    QList<QEVMessagePtr> messages;
    QList<bool> pills;
    // Returns the same shared message that was filed, so fields set on the result afterwards still
    // reach the row, which is built later. All messages get one time, ten minutes before `now`.
    const auto add = [&](const QEVMessagePtr& message, bool pill) {
        message->mRecvTime = now.addSecs(-600);
        messages << message;
        pills << pill;
        return message;
    };
    // Puts a phone number, a web address, a tag and an escaped ampersand into one text, so the
    // picture shows how each of them is drawn.
    add(chatMessage(MessageContentType::Text, kTeacherId,
                    QStringLiteral("13812345678 有事请来电。通知见 http://school.example.cn/n?id=7 "
                                   "<b>请勿</b> 回复 &amp;")),
        true)->reply = MessageReplyState::Requested;
    auto own = add(chatMessage(MessageContentType::Text, kOwnId,
                               QStringLiteral("好的，谢谢王老师！明天早上八点准时到校。")),
                   false);
    addReceivers(*own, {MessageState::Received});
    add(chatMessage(MessageContentType::Picture, kTeacherId,
                    server.url(QStringLiteral("/photo.png")).toString() + QStringLiteral("#x")),
        false);
    auto failedPicture = add(chatMessage(MessageContentType::Picture, kOwnId,
                                         server.url(QStringLiteral("/gone.png")).toString()),
                             false);
    addReceivers(*failedPicture, {MessageState::Offline});
    auto voiceIn = add(chatMessage(MessageContentType::Voice, kTeacherId, QStringLiteral("v1.amr")),
                       true);
    voiceIn->length = 8;
    voiceIn->reply = MessageReplyState::Requested;
    auto voiceOut = add(chatMessage(MessageContentType::Voice, kOwnId, QStringLiteral("v2.amr")),
                        false);
    voiceOut->length = 42;
    // Two receivers, both still sending. This is message 5, the one for which the loop below
    // passes `true` for several receivers.
    addReceivers(*voiceOut, {MessageState::Sending, MessageState::Sending});
    auto flowerIn = add(chatMessage(MessageContentType::Flower, kTeacherId), false);
    flowerIn->reply = MessageReplyState::Replied;
    flowerIn->replyContent = QStringLiteral("老师您辛苦了。");
    auto flowerOut = add(chatMessage(MessageContentType::Flower, kOwnId), false);
    addReceivers(*flowerOut, {MessageState::Received});
    auto replied = add(chatMessage(MessageContentType::Text, kTeacherId, QStringLiteral("收到请回复")),
                       false);
    replied->reply = MessageReplyState::Replied;
    replied->replyContent = QStringLiteral("谢谢老师关心。");

    // The height of 1240 is provisional and is replaced by the sum of the row heights before the
    // grab.
    std::unique_ptr<QWidget> column(page(1240));
    int y = 0;
    QList<QEVChatMessageView*> rows;
    for (int i = 0; i < messages.size(); ++i) {
        // Groups ("several receivers") for the voice row, one contact for the others.
        auto* row = new QEVChatMessageView(messages.at(i), i == 5, pills.at(i), i, column.get());
        rows << row;
    }
    // Rows 2 and 3 are the picture that loads and the one that fails. The spies are attached
    // before the event loop runs again, so replies from the server cannot slip past them.
    QSignalSpy loaded(rows.at(2), &QEVChatMessageView::didRelayoutMessage);
    QSignalSpy failed(rows.at(3), &QEVChatMessageView::didRelayoutMessage);
    ASSERT_TRUE(loaded.wait(5000));
    // The failure may already have arrived while the test waited for the other picture. `wait`
    // only notices signals emitted after it is called, so the count is checked first.
    ASSERT_TRUE(failed.count() > 0 || failed.wait(5000));
    QTest::qWait(50); // voice fetches of the unknown files end
    // Stacks the rows using their final heights: each starts where the one before it ends, and `y`
    // finishes as the total height.
    for (QEVChatMessageView* row : rows) {
        row->move(0, y);
        y += row->height();
    }
    column->setFixedSize(375, y);
    column->show();
    // The assertion covers only the saving of the file; nothing here compares its content.
    ASSERT_TRUE(column->grab().toImage().save(screenshotPath(QStringLiteral("chat_rows.png"))));
}

// Draws three groups of views, each on a page of its own: the input bars, the pads with two and
// five items, and the voice overlay in four states. Views are put into the wanted state through
// their setters, without simulated taps.
TEST_F(ChatRowsScreenshotTest, InputBarPadAndOverlay)
{
    // Bars are placed at 10, 70 and 130. Allowing 50 for each leaves gaps of 10, and the last ends
    // at 180, 10 above the bottom of the 190-high page.
    std::unique_ptr<QWidget> bars(page(50 * 3 + 40));
    auto* chat = new QEVInputBarView(QEVInputBarView::Chat, bars.get());
    chat->move(0, 10);
    auto* voiceMode = new QEVInputBarView(QEVInputBarView::Chat, bars.get());
    voiceMode->move(0, 70);
    // Voice mode is imitated by hand: the voice button is shown and the left button gets the
    // keyboard icon.
    voiceMode->voiceInputButton()->show();
    voiceMode->leftOperButton()->setImage(QEVImages::named(QStringLiteral("ToolViewKeyboard")));
    auto* comment = new QEVInputBarView(QEVInputBarView::Comment, bars.get());
    comment->move(0, 130);
    bars->show();
    chat->textView()->setText(QStringLiteral("明天的作业是什么？"));
    comment->textView()->setText(QStringLiteral("写得真好"));
    ASSERT_TRUE(bars->grab().toImage().save(screenshotPath(QStringLiteral("chat_input_bar.png"))));

    std::unique_ptr<QWidget> pads(page(360));
    auto* two = new QEVAddInputPadView(pads.get());
    two->addItemWithImageName(QStringLiteral("InputPadAlbum"), QStringLiteral("相册"), two, [] {});
    two->addItemWithImageName(QStringLiteral("InputPadCamera"), QStringLiteral("拍照"), two, [] {});
    // The height is read after the items are added, so it can take their number into account. The
    // same order is kept for the pad with five items.
    two->setGeometry(0, 10, 375, int(two->padHeight()));
    auto* five = new QEVAddInputPadView(pads.get());
    // Even `i` takes the album icon and odd `i` the camera, while labels count from 1, so items 1,
    // 3 and 5 show the album.
    for (int i = 0; i < 5; ++i)
        five->addItemWithImageName(i % 2 ? QStringLiteral("InputPadCamera")
                                         : QStringLiteral("InputPadAlbum"),
                                   QStringLiteral("功能%1").arg(i + 1), five, [] {});
    five->setGeometry(0, 130, 375, int(five->padHeight()));
    pads->show();
    ASSERT_TRUE(pads->grab().toImage().save(screenshotPath(QStringLiteral("chat_more_pad.png"))));

    const struct {
        qint64 state;
        const char* name;
    } states[] = {{VoiceStatusViewState::Recording, "chat_overlay_recording.png"},
                  {VoiceStatusViewState::CancelArmed, "chat_overlay_cancel.png"},
                  {VoiceStatusViewState::Recorded, "chat_overlay_recorded.png"},
                  {VoiceStatusViewState::Playing, "chat_overlay_playing.png"}};
    // Every state gets a new page and overlay, so nothing carries over from the state before. The
    // same lengths and meter level are set each time, leaving the state as the only difference
    // between the four pictures.
    for (const auto& s : states) {
        std::unique_ptr<QWidget> screen(page(603));
        auto* overlay = new QEVVoiceStatusView(QRect(0, 0, 375, 603), screen.get());
        screen->show();
        overlay->setVoiceLength(17);
        overlay->setState(s.state);
        overlay->setLength(9);
        overlay->setMeters(0.6f);
        ASSERT_TRUE(screen->grab().toImage().save(screenshotPath(QString::fromLatin1(s.name))));
    }
}
