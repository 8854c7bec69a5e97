// The chat screen as the signed-in client shows it: the real handlers and store, and the real
// connection to a bare stand-in of the message server that records what the client asks.
#include "../../app/AppTestSupport.h"
#include "../../ui/LocalHttpServer.h"
#include "ChatRowTestSupport.h"
#include "connection/StandInServer.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVTopic.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVPlatform.h"
#include "network/QEVFrameReader.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/forum/QEVShowContentViewController.h"
#include "screens/media/ImagePickerTestSupport.h"
#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/media/QEVPhotoView.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/message/QEVVoiceView.h"
#include "sound/QEVPulseAudio.h"
#include "support/LoopGaps.h"
#include "support/OutsideStoreLock.h"
#include "support/PrivateSoundServer.h"
#include "support/VoiceSamples.h"
#include "support/WindowPointer.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVTableView.h"
#include "voice/FLAudioCache.h"
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioManager.h"
#include "voice/FLAudioPlayer.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QWindow>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>

#include <cmath>

using falen::test::AppTest;
using falen::test::flushDeletes;
using falen::test::ManualAnimations;
namespace Geometry = QEVChatInputGeometry;

namespace {

constexpr qint64 kMe = 3001;
constexpr qint64 kFriend = 3002;
constexpr qint64 kStranger = 4999;
constexpr qint16 kAddFavorite = 0x1273;

// One request the client sent: its command and the body after the version.
struct Request {
    qint16 command = 0;
    QEVMessagePacket body;
};

class ChatScreenTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            m_peer = m_server.nextPendingConnection();
            QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [this] {
                m_reader.append(m_peer->readAll());
                while (const auto frame = m_reader.nextFrame()) {
                    if (auto packet = QEVMessagePacket::decryptFromData(*frame)) {
                        Request request;
                        request.command = packet->readShort();
                        packet->readDouble();
                        request.body = *packet;
                        m_requests << request;
                        if (request.command == 0x1101)
                            m_peer->write(falen::test::StandInServer::loginAccepted(
                                packet->readLong()).encrypt());
                    }
                }
            });
        });
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(m_server.serverPort()));
    }

    void TearDown() override
    {
        QEVImagePickerManager::resetForTesting();
        QEVMenuController::resetForTesting();
        FLAudioDevices::setCaptureFactory({});
        AppTest::TearDown();
    }

    //! The signed-in parent with one fellow parent in the address book, on the main shell,
    //! connected.
    void launchSignedIn()
    {
        storeSignedInParent(kMe);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kMe));
        QEVContactUser parent;
        parent.contactID = kFriend;
        parent.contactRelaID = kFriend + 5000;
        parent.contactName = QStringLiteral("张华爸爸");
        parent.alias = QStringLiteral("张华爸爸");
        parent.contactType = ContactType::Parent;
        parent.contactFriendState = FriendState::Friend;
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(parent));
        QEVSQLiteHandler::resetForTesting();
        launch();
        ASSERT_TRUE(waitForLoginReply());
        ASSERT_TRUE(settleStartUpReads());
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        m_stack = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0));
        ASSERT_TRUE(m_stack);
    }

    //! Files received messages of the friend at the given minutes before now, oldest first.
    QEVTopicPtr receive(const QList<qint64>& secondsAgo)
    {
        QList<QEVMessagePtr> messages;
        for (const qint64 ago : secondsAgo) {
            auto message = std::make_shared<QEVMessage>();
            message->mSenderId = kFriend;
            message->mType = MessageContentType::Text;
            message->mContent = QStringLiteral("第%1条").arg(++m_serverId);
            message->msgtype = 2;
            message->mRecvTime = QEVClock::now().addSecs(-ago);
            message->setMOriginateMessageID(m_serverId);
            message->sessionType = SessionType::Person;
            messages << message;
        }
        QEVMessageDataHandler::handler()->processReceiverMessages(messages);
        return QEVMessageDataHandler::handler()->getTopicWithContactId(kFriend,
                                                                       TopicReceiverType::Contact);
    }
    //! Files a received picture of the friend, `secondsAgo` before now, with this content (the
    //! thumbnail's address and the picture's).
    void receivePicture(const QString& content, qint64 secondsAgo)
    {
        auto message = std::make_shared<QEVMessage>();
        message->mSenderId = kFriend;
        message->mType = MessageContentType::Picture;
        message->mContent = content;
        message->msgtype = 2;
        message->mRecvTime = QEVClock::now().addSecs(-secondsAgo);
        message->setMOriginateMessageID(++m_serverId);
        message->sessionType = SessionType::Person;
        QEVMessageDataHandler::handler()->processReceiverMessages({message});
    }
    //! The conversation as a new start loads it from the store: its newest ten.
    static QEVTopicPtr reloaded()
    {
        QEVMessageDataHandler::resetForTesting();
        QEVMessageDataHandler::handler()->loadTopics();
        return QEVMessageDataHandler::handler()->getTopicWithContactId(kFriend,
                                                                       TopicReceiverType::Contact);
    }

    //! Opens the conversation in the first tab, as the list does.
    QEVChatViewController* openChat(const QEVTopicPtr& topic)
    {
        QEVMessageDataHandler::handler()->setTopic(topic);
        return push(new QEVChatViewController());
    }
    QEVChatViewController* push(QEVChatViewController* chat)
    {
        m_stack->pushViewController(chat, false);
        settle();
        return chat;
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        flushDeletes();
    }

    //! The requests of one command sent so far.
    QList<QEVMessagePacket> requests(qint16 command)
    {
        QList<QEVMessagePacket> found;
        for (const Request& request : std::as_const(m_requests)) {
            if (request.command == command)
                found << request.body;
        }
        return found;
    }

    static QStringList alertTitles()
    {
        QStringList titles;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            titles << alert->title();
        return titles;
    }
    static void closeAlerts()
    {
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        settle();
    }

    static QStringList menuTitles()
    {
        QStringList titles;
        for (const QEVMenuItem& item : QEVMenuController::sharedMenuController()->menuItems())
            titles << item.title;
        return titles;
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QEVFrameReader m_reader;
    QList<Request> m_requests;
    QPointer<QEVNavigationViewController> m_stack;
    qint64 m_serverId = 100;
};

QList<bool> pills(const QEVChatViewController* chat)
{
    QList<bool> shown;
    for (const auto& item : chat->messageItems())
        shown << item.showTime;
    return shown;
}

// A picture of one colour.
QImage picture(int width, int height = 40)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

QByteArray png(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture(width, height).save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The newest ten open the chat; older pages come ten at a time while the pull stays, and a page
// of nine or fewer removes it. Pills stand where more than 300 s lie between two messages (or
// between the oldest loaded one and now).
TEST_F(ChatScreenTest, PagesOfTenKeepThePullAndAShortPageRemovesIt)
{
    launchSignedIn();
    QList<qint64> ago;
    for (int i = 0; i < 29; ++i)
        ago << 100000 - i * 60;
    // The three newest: exactly 300 s apart, then 301 s.
    ago[27] = ago[26] - 300;
    ago[28] = ago[27] - 301;
    receive(ago);
    QEVChatViewController* chat = openChat(reloaded());

    ASSERT_EQ(chat->messageItems().size(), 10);
    EXPECT_EQ(pills(chat), (QList<bool>{true, false, false, false, false, false, false, false,
                                        false, true}));
    EXPECT_EQ(chat->table()->refreshControl(), chat->refreshView());
    EXPECT_EQ(chat->offsetType(), 1);
    EXPECT_EQ(chat->title(), QStringLiteral("张华爸爸"));
    // The table shows the newest row at its bottom edge.
    const QEVTableView* table = chat->table();
    EXPECT_NEAR(table->contentOffset().y(),
                std::max<qreal>(0, table->contentSize().height() - table->height()), 1);

    chat->refresh();
    settle();
    ASSERT_EQ(chat->messageItems().size(), 20);
    EXPECT_EQ(chat->table()->refreshControl(), chat->refreshView());
    EXPECT_EQ(chat->offsetType(), -1);
    EXPECT_EQ(chat->table()->contentOffset().y(), 0);
    EXPECT_EQ(chat->messageItems().first().message->mContent, QStringLiteral("第110条"));

    chat->refresh();
    settle();
    ASSERT_EQ(chat->messageItems().size(), 29);
    EXPECT_EQ(chat->table()->refreshControl(), nullptr);

    // Rows of loaded messages were laid out once; a new message lays out only itself, and
    // scrolls to the bottom again.
    const int made = chat->layoutsMadeForTesting();
    receive({0});
    settle();
    ASSERT_EQ(chat->messageItems().size(), 30);
    EXPECT_EQ(chat->layoutsMadeForTesting(), made + 1);
    EXPECT_EQ(chat->offsetType(), 1);
    EXPECT_EQ(chat->table()->refreshControl(), chat->refreshView());
    // The table holds widgets only for the rows on screen.
    EXPECT_LT(chat->table()->visibleCells().size(), 30);
}

// A chat with pictures, received (one whose address fails) and sent, rests once they have shown:
// each picture row lays itself out once for its picture and asks for it once, and a drag through
// the window moves the table, which then stays where the finger left it. A long press on a
// picture offers "删除" and "收藏", and both work.
TEST_F(ChatScreenTest, AChatWithPicturesRestsFollowsTheFingerAndAnswersALongPress)
{
    launchSignedIn();
    falen::test::LocalHttpServer server;
    server.setBody(QStringLiteral("/wide.png"), png(400, 300));
    server.setBody(QStringLiteral("/tall.png"), png(80, 120));
    const auto address = [&server](const char* path) {
        return server.url(QString::fromLatin1(path)).toString();
    };
    QList<qint64> ago;
    for (int i = 0; i < 12; ++i)
        ago << 2000 - i * 100;
    receive(ago);
    receivePicture(address("/wide.png") + QStringLiteral("#") + address("/big.png"), 700);
    receivePicture(address("/tall.png"), 600);
    receivePicture(QStringLiteral("http://127.0.0.1:9/gone.png"), 500);
    QEVChatViewController* chat = openChat(
        QEVMessageDataHandler::handler()->getTopicWithContactId(kFriend,
                                                                TopicReceiverType::Contact));
    const qsizetype shown = chat->messageItems().size();
    chat->sendMessageWithImage(picture(300, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageItems().size() == shown + 1; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([chat] { return falen::test::picturesLaidOut(chat) == 4; }, 10000));

    // At rest, at the newest message.
    EXPECT_TRUE(falen::test::expectScreensAtRest());
    EXPECT_EQ(server.requestCount(QStringLiteral("/wide.png")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/tall.png")), 1);
    QEVTableView* table = chat->table();
    EXPECT_NEAR(table->contentOffset().y(), table->maxOffsetY(), 1);

    // A drag towards the older messages moves the table by the finger's way, and it stays.
    falen::test::WindowPointer finger(table);
    const qreal before = table->contentOffset().y();
    const QPoint middle = finger.pointOf(table);
    finger.drag(middle, middle + QPoint(0, 120));
    settle();
    const qreal dragged = table->contentOffset().y();
    EXPECT_NEAR(dragged, before - 110, 12); // the first 10 points only start the drag
    EXPECT_TRUE(falen::test::expectScreensAtRest());
    EXPECT_EQ(table->contentOffset().y(), dragged);

    // The picture's menu, opened with a finger held on it.
    const struct {
        const char* item;
        qsizetype rowsAfter;
    } steps[] = {{"收藏", shown + 1}, {"删除", shown}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        QEVChatMessageView* row = falen::test::shownPictureRow(chat);
        ASSERT_TRUE(row);
        const QEVMessagePtr message = row->message();
        finger.longPress(finger.pointOf(row->bgBubbleButton()));
        EXPECT_EQ(menuTitles(), (QStringList{QStringLiteral("删除"), QStringLiteral("收藏")}));
        EXPECT_EQ(chat->currentMessage(), message);
        QEVButton* item = nullptr;
        for (QEVButton* button : QEVMenuController::sharedMenuController()->itemButtons()) {
            if (button->text() == QString::fromUtf8(step.item))
                item = button;
        }
        ASSERT_TRUE(item);
        finger.tap(finger.pointOf(item));
        settle();
        EXPECT_EQ(chat->messageItems().size(), step.rowsAfter);
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return requests(kAddFavorite).size() == 1; }));
    QEVMessagePacket saved = requests(kAddFavorite).first();
    saved.readLong();
    saved.readUTF8String();
    EXPECT_EQ(saved.readByte(), 2);
}

// Text goes out trimmed with the return key and shows as the newest row; a blank text is refused
// and emptied; the mode stays Text.
TEST_F(ChatScreenTest, TheReturnKeySendsTrimmedTextAndRefusesBlankText)
{
    launchSignedIn();
    QEVChatViewController* chat = openChat(receive({600}));
    QEVGrowingTextView* field = chat->inputBarView()->textView();

    field->setText(QStringLiteral("  明天见\n"));
    Q_EMIT field->returnKeyPressed();
    settle();
    ASSERT_EQ(chat->messageItems().size(), 2);
    const QEVMessagePtr sent = chat->messageItems().last().message;
    EXPECT_EQ(sent->mContent, QStringLiteral("明天见"));
    EXPECT_EQ(sent->mSenderId, kMe);
    EXPECT_EQ(sent->mType, MessageContentType::Text);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(chat->editType(), ChatEditType::Text);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !requests(0x2101).isEmpty(); }));
    EXPECT_TRUE(m_platform->analytics->events.contains(QStringLiteral("event_message_send")));

    field->setText(QStringLiteral(" \n "));
    Q_EMIT field->returnKeyPressed();
    settle();
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("不能发送空白信息")});
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(chat->messageItems().size(), 2);
}

// Without an on-screen keyboard the field keeps the focus after the return key, so lines typed one
// after the other each go out; and a key typed while nothing has the focus lands in the field.
TEST_F(ChatScreenTest, LinesTypedOneAfterTheOtherEachGoOut)
{
    launchSignedIn();
    QEVChatViewController* chat = openChat(receive({600}));
    QEVGrowingTextView* field = chat->inputBarView()->textView();
    falen::test::WindowPointer finger(chat);
    QWindow* keyboard = chat->window()->windowHandle();
    const auto type = [keyboard](const char* line) {
        for (const char* c = line; *c; ++c)
            QTest::keyClick(keyboard, *c);
        QTest::keyClick(keyboard, Qt::Key_Return);
    };
    finger.tap(finger.pointOf(field->internalTextView()->viewport()));
    ASSERT_TRUE(field->isFirstResponder());
    type("ok 1");
    type("ok 2");
    settle();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->text().isEmpty());

    // A tap on a message takes the focus from the field; typing brings it back.
    finger.tap(finger.pointOf(chat->rowViewAt(0), QPoint(5, 5)));
    EXPECT_FALSE(field->isFirstResponder());
    type("ok 3");
    settle();
    QStringList sent;
    for (const auto& item : chat->messageItems())
        sent << item.message->mContent;
    EXPECT_EQ(sent.mid(1), (QStringList{"ok 1", "ok 2", "ok 3"}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return requests(0x2101).size() == 3; }));
}

// A conversation whose receivers the address book does not know refuses every send; a chat with
// neither a conversation nor a contact answers no; a contact without a conversation gets one with
// the first message, titled with the remark name.
TEST_F(ChatScreenTest, SendingNeedsAKnownReceiver)
{
    launchSignedIn();
    auto lost = std::make_shared<QEVTopic>(kStranger, TopicReceiverType::Contact);
    lost->mTopicTilte = QStringLiteral("已删除");
    QEVChatViewController* chat = openChat(lost);
    chat->sendMessageWithText(QStringLiteral("有人吗"));
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("对话没有接收者，您不能发送消息。")});
    EXPECT_TRUE(lost->mMsgs.isEmpty());
    closeAlerts();

    QEVMessageDataHandler::handler()->setTopic(nullptr);
    auto* nobody = new QEVChatViewController(QEVContactUserPtr());
    EXPECT_FALSE(nobody->canSend());
    EXPECT_TRUE(alertTitles().isEmpty());
    delete nobody;

    const QEVContactUserPtr contact = QEVContactDataHandler::handler()->getContact(kFriend);
    ASSERT_TRUE(contact);
    contact->alias = QStringLiteral("张爸爸");
    QEVChatViewController* personal = push(new QEVChatViewController(contact));
    EXPECT_EQ(personal->title(), QStringLiteral("张爸爸"));
    EXPECT_TRUE(personal->messageItems().isEmpty());
    personal->sendMessageWithText(QStringLiteral("你好"));
    settle();
    const QEVTopicPtr made = QEVMessageDataHandler::handler()->getTopicWithContactId(
        kFriend, TopicReceiverType::Contact);
    ASSERT_TRUE(made);
    EXPECT_GT(made->mTopicId, 0);
    EXPECT_EQ(made->mTopicTilte, QStringLiteral("张爸爸"));
    EXPECT_EQ(personal->messageItems().size(), 1);
}

// The menu offers by style; the speaker item names the other way and flips the setting; copy,
// delete and favourite act on the message whose menu was opened; a favourite of a text with
// quotes stays valid JSON; the server's answers show as notes.
TEST_F(ChatScreenTest, MenusByStyleAndTheirActions)
{
    launchSignedIn();
    const QEVTopicPtr topic = receive({600, 500});
    auto flower = std::make_shared<QEVMessage>();
    flower->mSenderId = kFriend;
    flower->mType = MessageContentType::Flower;
    flower->mContent = QStringLiteral("1");
    flower->mRecvTime = QEVClock::now();
    flower->setMOriginateMessageID(900);
    flower->sessionType = SessionType::Person;
    auto voice = std::make_shared<QEVMessage>();
    voice->mSenderId = kFriend;
    voice->mType = MessageContentType::Voice;
    voice->mContent = QStringLiteral("http://127.0.0.1:9/v1.amr");
    voice->length = 7;
    voice->mRecvTime = QEVClock::now();
    voice->setMOriginateMessageID(901);
    voice->sessionType = SessionType::Person;
    QEVMessageDataHandler::handler()->processReceiverMessages({flower, voice});
    QEVChatViewController* chat = openChat(topic);
    ASSERT_EQ(chat->messageItems().size(), 4);
    chat->messageItems().first().message->mContent = QStringLiteral("他说\"好\\的\"");

    QEVSetting::sharedSetting()->setIsSpeakerMode(true);
    struct Case {
        int row;
        QStringList items;
    };
    const QList<Case> cases{
        {0, {QStringLiteral("复制"), QStringLiteral("删除"), QStringLiteral("收藏")}},
        {2, {QStringLiteral("删除"), QStringLiteral("收藏")}},
        {3, {QStringLiteral("听筒播放"), QStringLiteral("删除"), QStringLiteral("收藏")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        chat->table()->scrollToRowAtIndexPath(QEVIndexPath(0, c.row),
                                              QEVTableViewScrollPosition::None, false);
        settle();
        QEVChatMessageView* row = chat->rowViewAt(c.row);
        ASSERT_TRUE(row);
        chat->showMessageMenu(row, row->bgBubbleButton(), row->style());
        EXPECT_EQ(menuTitles(), c.items);
        EXPECT_EQ(chat->currentMessage(), chat->messageItems().at(c.row).message);
    }
    // A news row offers only deleting.
    chat->showMessageMenu(chat->rowViewAt(3), chat->rowViewAt(3)->bgBubbleButton(),
                          MessageViewStyle::NewsSingle1);
    EXPECT_EQ(menuTitles(), QStringList{QStringLiteral("删除")});
    chat->goChagePlayMode();
    EXPECT_FALSE(QEVSetting::sharedSetting()->isSpeakerMode());
    chat->showMessageMenu(chat->rowViewAt(3), chat->rowViewAt(3)->bgBubbleButton(),
                          MessageViewStyle::VoiceIn);
    EXPECT_EQ(menuTitles().first(), QStringLiteral("扬声器播放"));

    // Favourites: the voice, the flower and the quoted text.
    chat->goFavorite();
    chat->showMessageMenu(chat->rowViewAt(2), chat->rowViewAt(2)->bgBubbleButton(),
                          MessageViewStyle::FlowerIn);
    chat->goFavorite();
    chat->table()->scrollToRowAtIndexPath(QEVIndexPath(0, 0), QEVTableViewScrollPosition::None,
                                          false);
    settle();
    chat->showMessageMenu(chat->rowViewAt(0), chat->rowViewAt(0)->bgBubbleButton(),
                          MessageViewStyle::TextIn);
    chat->goFavorite();
    chat->goCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("他说\"好\\的\""));
    ASSERT_TRUE(QTest::qWaitFor([this] { return requests(kAddFavorite).size() == 3; }));
    struct Saved {
        qint64 author;
        QString name;
        int type;
        QString content;
    };
    QList<Saved> saved;
    for (QEVMessagePacket body : requests(kAddFavorite)) {
        Saved s;
        s.author = body.readLong();
        s.name = body.readUTF8String();
        s.type = body.readByte();
        s.content = body.readUTF8String();
        saved << s;
    }
    EXPECT_EQ(saved.at(0).type, 3);
    EXPECT_EQ(saved.at(0).author, kFriend);
    EXPECT_EQ(saved.at(0).name, QStringLiteral("张华爸爸"));
    const FavoriteContent voiceContent = FavoriteContent::read(saved.at(0).content);
    EXPECT_EQ(voiceContent.text, QStringLiteral("录音"));
    EXPECT_EQ(voiceContent.url, voice->mContent);
    EXPECT_EQ(voiceContent.length, 7);
    EXPECT_EQ(saved.at(1).type, 1);
    EXPECT_EQ(saved.at(1).content, QStringLiteral("{}"));
    EXPECT_EQ(saved.at(2).type, 1);
    EXPECT_EQ(FavoriteContent::read(saved.at(2).content).text,
              QStringLiteral("他说\"好\\的\""));

    // Deleting removes the row.
    chat->goDelete();
    settle();
    EXPECT_EQ(chat->messageItems().size(), 3);
}

// A change of the address book reads the open conversation again while a row's menu is up: its
// "删除" still deletes that message, from the chat and from the store.
TEST_F(ChatScreenTest, DeletingARowOfAConversationReadAgainMeanwhileRemovesIt)
{
    launchSignedIn();
    const QEVTopicPtr topic = receive({300, 200, 100});
    QEVChatViewController* chat = openChat(topic);
    ASSERT_EQ(chat->messageItems().size(), 3);
    QEVChatMessageView* row = chat->rowViewAt(1);
    ASSERT_TRUE(row);
    chat->showMessageMenu(row, row->bgBubbleButton(), row->style());
    const QEVMessagePtr chosen = chat->currentMessage();
    ASSERT_TRUE(chosen);
    const QString text = chosen->mContent;

    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyDeleteContact));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !topic->mMsgs.contains(chosen); }));
    ASSERT_EQ(topic->mMsgs.size(), 3);

    chat->goDelete();
    settle();
    ASSERT_EQ(chat->messageItems().size(), 2);
    for (const auto& item : chat->messageItems())
        EXPECT_NE(item.message->mContent, text);
    m_stack->popViewController(false);
    settle();
    QEVChatViewController* again = openChat(reloaded());
    ASSERT_EQ(again->messageItems().size(), 2);
    for (const auto& item : again->messageItems())
        EXPECT_NE(item.message->mContent, text);
}

// Another program holds the store: 删除 keeps the row and says it failed; once the store is free
// again, 删除 deletes it.
TEST_F(ChatScreenTest, ADeleteTheStoreRefusesKeepsTheRowAndSaysSo)
{
    launchSignedIn();
    QEVChatViewController* chat = openChat(receive({200, 100}));
    ASSERT_EQ(chat->messageItems().size(), 2);
    QEVChatMessageView* row = chat->rowViewAt(0);
    ASSERT_TRUE(row);
    chat->showMessageMenu(row, row->bgBubbleButton(), row->style());
    {
        falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
        ASSERT_TRUE(lock.isHolding());
        chat->goDelete();
        settle();
        EXPECT_EQ(chat->messageItems().size(), 2);
        EXPECT_EQ(falen::test::shownNote(chat->window()),
                  QString::fromUtf8(QEVChatViewController::kDeleteFailedText));
    }
    chat->goDelete();
    settle();
    EXPECT_EQ(chat->messageItems().size(), 1);
}

// The server refuses a message for banned words: the message goes and the alert names the
// words; a refusal without a message id shows the text whole.
// A text longer than a row draws shows its start; a tap on its bubble opens the whole on the
// full-text screen, and "复制" copies all of it. A tap on a short text opens nothing.
TEST_F(ChatScreenTest, ALongTextShowsItsStartAndItsBubbleOpensTheWhole)
{
    launchSignedIn();
    QEVChatViewController* chat = openChat(receive({600}));
    falen::test::WindowPointer finger(chat);
    QEVChatMessageView* shortRow = chat->rowViewAt(0);
    ASSERT_TRUE(shortRow);
    finger.tap(shortRow->contentLabel());
    settle();
    EXPECT_EQ(m_stack->topViewController(), chat);

    const QString whole = QString(20 * kMaxRowTextLength, QChar(0x597D))
        + QStringLiteral(" http://school.test/end");
    auto message = std::make_shared<QEVMessage>();
    message->mSenderId = kFriend;
    message->mType = MessageContentType::Text;
    message->mContent = whole;
    message->mRecvTime = QEVClock::now();
    message->setMOriginateMessageID(++m_serverId);
    message->sessionType = SessionType::Person;
    QEVMessageDataHandler::handler()->processReceiverMessages({message});
    settle();
    ASSERT_EQ(chat->messageItems().size(), 2);
    QEVChatMessageView* longRow = chat->rowViewAt(1);
    ASSERT_TRUE(longRow);
    EXPECT_EQ(longRow->contentLabel()->text(), rowTextForText(whole));

    chat->showMessageMenu(longRow, longRow->bgBubbleButton(), longRow->style());
    ASSERT_EQ(menuTitles().value(0), QStringLiteral("复制"));
    QEVMenuController::sharedMenuController()->menuItems().first().action();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), whole);
    QEVMenuController::sharedMenuController()->setMenuVisible(false, false);
    settle();

    // On the text, near the end the chat shows.
    const QWidget* bubble = longRow->bgBubbleButton();
    finger.tap(finger.pointOf(bubble, QPoint(bubble->width() / 2, bubble->height() - 20)));
    settle();
    auto* fullText = qobject_cast<QEVShowContentViewController*>(m_stack->topViewController());
    ASSERT_TRUE(fullText);
    EXPECT_EQ(fullText->text(), whole);
}

TEST_F(ChatScreenTest, ABannedWordRemovesTheMessageAndNamesTheWords)
{
    launchSignedIn();
    QEVChatViewController* chat = openChat(receive({600}));
    chat->sendMessageWithText(QStringLiteral("坏词"));
    settle();
    ASSERT_EQ(chat->messageItems().size(), 2);
    const qint64 localId = chat->messageItems().last().message->msgId;

    struct Case {
        QString text;
        QString alert;
        int rowsAfter;
    };
    const QList<Case> cases{
        {QStringLiteral("%1:坏词").arg(localId), QStringLiteral("内容包含敏感词（坏词）,发送失败。"), 1},
        {QStringLiteral("违禁"), QStringLiteral("内容包含敏感词（违禁）,发送失败。"), 1},
    };
    for (const Case& c : cases) {
        QEVNotificationCenter::defaultCenter()->post(
            QString::fromLatin1(QEVErrorSensitiveWordNotify), c.text);
        settle();
        ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
        EXPECT_EQ(QEVAlertView::visibleAlerts().first()->message(), c.alert);
        EXPECT_EQ(chat->messageItems().size(), c.rowsAfter);
        closeAlerts();
    }
}

// The pad's 相册 opens the image picker over the chat; three pictures ticked C, A, B go out as
// three picture messages in that order once the picker has closed, each a JPEG in a ".webp" file
// of the media cache with the WebP bytes on the message. 拍照 sends the camera's one picture.
TEST_F(ChatScreenTest, PicturesPickedTogetherAreSentInTheOrderTicked)
{
    launchSignedIn();
    const QString album = m_root.filePath(QStringLiteral("pictures/相机胶卷"));
    ASSERT_TRUE(QDir().mkpath(album));
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        // Widths tell the pictures apart; the first is the oldest.
        paths << QDir(album).filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(picture(200 + 10 * i, 300).save(paths.last()));
    }
    m_platform->photoLibrary->root = album;
    m_platform->photoLibrary->albumList = {{QStringLiteral("相机胶卷"), album, paths}};
    QEVImagePickerManager::resetForTesting();
    QEVChatViewController* chat = openChat(receive({600}));

    QTest::mouseClick(chat->inputBarView()->rightOperButton(), Qt::LeftButton);
    ASSERT_TRUE(chat->otherInputPad()->isVisible());
    QTest::mouseClick(chat->otherInputPad()->buttonArray().at(0), Qt::LeftButton);
    QEVImagePickerThumbController* grid = falen::test::presentedPickerGrid(chat);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->assets(), paths);
    for (const int ticked : {2, 0, 1})
        ASSERT_TRUE(falen::test::tickPicture(grid, paths.at(ticked)));
    QTest::mouseClick(grid->footerView()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([chat] { return chat->messageItems().size() == 4; }, 20000));
    EXPECT_EQ(chat->presentedViewController(), nullptr);

    const auto sentWidth = [](const QEVMessagePtr& message) {
        EXPECT_EQ(message->mType, MessageContentType::Picture);
        EXPECT_EQ(message->mSenderId, kMe);
        EXPECT_TRUE(message->mContent.endsWith(QStringLiteral(".webp")));
        QImageReader file(Utils::cachePathForMedia(message->mContent));
        EXPECT_EQ(file.format(), QByteArray("jpeg"));
        EXPECT_TRUE(message->webPData.startsWith("RIFF"));
        const std::optional<QImage> sent = Utils::imageWithData(message->webPData);
        return sent ? sent->width() : -1;
    };
    QList<int> widths;
    for (int i = 1; i < 4; ++i)
        widths << sentWidth(chat->messageItems().at(i).message);
    EXPECT_EQ(widths, (QList<int>{220, 200, 210}));

    QTest::mouseClick(chat->inputBarView()->rightOperButton(), Qt::LeftButton);
    QTest::mouseClick(chat->otherInputPad()->buttonArray().at(1), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_platform->camera->pendingShots() == 1; }));
    ASSERT_TRUE(m_platform->camera->finish(picture(240, 300)));
    ASSERT_TRUE(QTest::qWaitFor([chat] { return chat->messageItems().size() == 5; }, 20000));
    EXPECT_EQ(sentWidth(chat->messageItems().at(4).message), 240);
}

// The input modes move the input area and the table as the geometry says, with a keyboard of a
// set height; typed text is dropped on leaving Text.
TEST_F(ChatScreenTest, ModesMoveTheInputAreaWithTheKeyboardAndThePad)
{
    launchSignedIn();
    QList<qint64> ago;
    for (int i = 0; i < 10; ++i)
        ago << 1000 - i;
    QEVChatViewController* chat = openChat(receive(ago));
    QWidget* input = chat->footerView();
    const qreal viewHeight = chat->height();
    const auto atRest = [&] {
        EXPECT_EQ(input->y(), viewHeight - Geometry::kBarHeight);
        EXPECT_EQ(chat->table()->height(), viewHeight - Geometry::kBarHeight);
    };
    atRest();

    // The keyboard comes up: the bar sits on it.
    constexpr qreal kKeyboard = 253;
    chat->setEditType(ChatEditType::Voice);
    chat->inputBarView()->textView()->setText(QStringLiteral("草稿"));
    chat->toggleLeft();
    EXPECT_EQ(chat->editType(), ChatEditType::Text);
    QEVKeyboardInfo info;
    info.endFrame = QRectF(chat->mapToGlobal(QPoint(0, int(viewHeight - kKeyboard))),
                           QSizeF(chat->width(), kKeyboard));
    QEVKeyboardEvents::instance()->postWillShow(info);
    settle();
    EXPECT_EQ(input->y(), viewHeight - (Geometry::kBarHeight + kKeyboard));
    EXPECT_EQ(chat->table()->height(), input->y());
    const QEVTableView* table = chat->table();
    EXPECT_NEAR(table->contentOffset().y(),
                std::max<qreal>(0, table->contentSize().height() - table->height()), 1);

    // The pad: the keyboard leaves, the text is dropped, the bar sits on the pad.
    chat->inputBarView()->textView()->setText(QStringLiteral("草稿"));
    chat->toggleRight();
    QEVKeyboardEvents::instance()->postWillHide(info);
    settle();
    EXPECT_EQ(chat->editType(), ChatEditType::MorePad);
    EXPECT_TRUE(chat->inputBarView()->textView()->text().isEmpty());
    const qreal pad = chat->otherInputPad()->padHeight();
    EXPECT_EQ(input->y(), viewHeight - (pad + Geometry::kBarHeight));
    chat->toggleRight();
    EXPECT_EQ(chat->editType(), ChatEditType::MorePad);

    // Voice from the pad: the bar rests, hold-to-talk replaces the field.
    chat->toggleLeft();
    settle();
    EXPECT_EQ(chat->editType(), ChatEditType::Voice);
    atRest();
    EXPECT_FALSE(chat->inputBarView()->voiceInputButton()->isHidden());
    EXPECT_TRUE(chat->inputBarView()->textView()->isHidden());

    // A tap on a row closes the pad through Text.
    chat->toggleRight();
    settle();
    chat->didSelectRowAtIndexPath(chat->table(), QEVIndexPath(0, 0));
    settle();
    EXPECT_EQ(chat->editType(), ChatEditType::Text);
    EXPECT_FALSE(chat->inputBarView()->textView()->isFirstResponder());
    atRest();
}

namespace {

// A second of tone at a quarter of full scale, 8 kHz mono.
QByteArray tone()
{
    QByteArray pcm(16000, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < 8000; ++i)
        samples[i] = qint16(std::lround(8192 * std::sin(2 * M_PI * 440 * i / 8000.0)));
    return pcm;
}

class HoldToTalkTest : public ChatScreenTest {
protected:
    void SetUp() override
    {
        ChatScreenTest::SetUp();
        m_source = m_root.filePath(QStringLiteral("tone.pcm"));
        QFile file(m_source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tone());
        file.close();
        FLAudioDevices::setCaptureFactory([source = m_source, clock = m_clock] {
            return std::make_unique<FLFileAudioCapture>(source, clock);
        });
        FLAudioRecorder::resetForTesting(m_clock);
    }

    QEVChatViewController* openVoiceChat()
    {
        launchSignedIn();
        QEVChatViewController* chat = openChat(receive({600}));
        chat->setEditType(ChatEditType::Voice);
        settle();
        return chat;
    }
    static qint64 overlay(QEVChatViewController* chat) { return chat->voiceStatusView()->state(); }
    static bool waitOverlay(QEVChatViewController* chat, qint64 state)
    {
        return QTest::qWaitFor([&] { return overlay(chat) == state; }, 5000);
    }

    QString m_source;
    std::shared_ptr<FLManualRecorderClock> m_clock =
        std::make_shared<FLManualRecorderClock>(1772442000.0);
};

} // namespace

// Press, drag out and back in, release inside: the recording is offered and sent; released
// outside it is dropped; too short is refused; 60 s stops by itself.
TEST_F(HoldToTalkTest, DragOutAndInReleaseAndTheLimits)
{
    QEVChatViewController* chat = openVoiceChat();
    QEVButton* button = chat->inputBarView()->voiceInputButton();

    chat->buttonEventDown();
    EXPECT_EQ(button->text(), QStringLiteral("松开 试听"));
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    chat->buttonEventLeave();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::CancelArmed);
    chat->buttonEventDragInside();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Recording);
    m_clock->advance(2500);
    chat->buttonEventUp();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
    EXPECT_EQ(button->text(), QStringLiteral("按住 录音"));
    EXPECT_EQ(chat->voiceLength(), 2);
    EXPECT_TRUE(QFile::exists(Utils::cachePathForMedia(chat->voiceFileName())));
    chat->doSend();
    settle();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
    ASSERT_EQ(chat->messageItems().size(), 2);
    EXPECT_EQ(chat->messageItems().last().message->mType, MessageContentType::Voice);
    EXPECT_EQ(chat->messageItems().last().message->length, 2);

    // Released outside: nothing kept.
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    chat->buttonEventLeave();
    m_clock->advance(2000);
    chat->buttonEventLeaveUp();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
    FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
    settle();
    EXPECT_EQ(chat->messageItems().size(), 2);

    // Too short.
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    m_clock->advance(400);
    chat->buttonEventUp();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Hidden));
    const QEVProgressHUD* note = QEVProgressHUD::lastIn(QEVWindow::keyWindow());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("录音时间太短"));

    // The limit stops the recording while the finger is down; presses then change nothing.
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    m_clock->advance(61000);
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::ReachedMax));
    ASSERT_TRUE(QTest::qWaitFor([chat] { return chat->voiceLength() == 60; }));
    chat->buttonEventLeave();
    chat->buttonEventLeaveUp();
    chat->buttonEventDown();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::ReachedMax);
    chat->doCancel();
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
}

// The press that raises the microphone question records nothing, whatever the answer; the next
// press records, or a refused microphone shows the alert.
TEST_F(HoldToTalkTest, TheFirstPressBeforeTheAnswerRecordsNothing)
{
    m_platform->audioSession->permission = QEVAudioSession::RecordPermission::Undetermined;
    FLAudioRecorder::resetForTesting(m_clock);
    QEVChatViewController* chat = openVoiceChat();

    chat->buttonEventDown();
    m_platform->audioSession->answerRecordPermission(true);
    settle();
    FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
    settle();
    EXPECT_NE(overlay(chat), VoiceStatusViewState::Recording);
    EXPECT_EQ(chat->inputBarView()->voiceInputButton()->text(), QStringLiteral("按住 录音"));

    chat->buttonEventDown();
    EXPECT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    chat->buttonEventLeaveUp();

    m_platform->audioSession->permission = QEVAudioSession::RecordPermission::Denied;
    FLAudioRecorder::resetForTesting(m_clock);
    FLAudioRecorder::shareRecorder()->setDelegate(chat);
    chat->buttonEventDown();
    EXPECT_EQ(alertTitles(), QStringList{QStringLiteral("无法录音")});
}

// Held through the window while the microphone's samples come 60 ms late in 20 ms pieces, as a
// sound server hands them out, or while it hands nothing for the first 0.9 s: the counter follows
// the finger, the voice is the whole hold, its last sound included, closed within a tenth of a
// second of the release, with the length the panel shows and the message carries. 1.08 s is
// long enough.
TEST_F(HoldToTalkTest, AHoldKeepsEveryWordTheMicrophoneHeard)
{
    QEVChatViewController* chat = openVoiceChat();
    QEVButton* button = chat->inputBarView()->voiceInputButton();
    falen::test::WindowPointer finger(chat);
    struct Case {
        int heldMs;
        FLFileAudioCapture::Delivery delivery;
        QString counter;
        qint64 seconds;
    };
    const Case cases[] = {{3000, {60, 20}, QStringLiteral("正在录音:3秒"), 3},
                          {1080, {60, 20}, QStringLiteral("正在录音:1秒"), 1},
                          {2500, {0, 0, {{0, 900}}}, QStringLiteral("正在录音:2秒"), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        const QString heard = m_root.filePath(QStringLiteral("heard-%1.pcm").arg(c.heldMs));
        QFile file(heard);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(falen::test::softToneEndingInMarker(c.heldMs));
        file.close();
        FLAudioDevices::setCaptureFactory([heard, clock = m_clock, delivery = c.delivery] {
            return std::make_unique<FLFileAudioCapture>(heard, clock, delivery);
        });
        const qsizetype rows = chat->messageItems().size();

        finger.press(finger.pointOf(button));
        ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
        m_clock->advance(c.heldMs);
        QLabel* time = chat->voiceStatusView()->timeLabel();
        EXPECT_TRUE(QTest::qWaitFor([&] { return time->text() == c.counter; }, 5000))
            << time->text().toStdString();
        finger.release(finger.pointOf(button));
        FLAudioRecorder::shareRecorder()->waitForTasksForTesting();
        m_clock->advance(100);
        ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
        EXPECT_EQ(time->text(), QStringLiteral("录音时长:%1秒").arg(c.seconds));
        const QByteArray voice =
            falen::test::decodedVoice(Utils::cachePathForMedia(chat->voiceFileName()));
        const double seconds = c.heldMs / 1000.0;
        EXPECT_NEAR(falen::test::voiceSeconds(voice), seconds, 0.1);
        EXPECT_GT(falen::test::loudness(voice, seconds - 0.07, seconds - 0.01), 5000);

        finger.tap(chat->voiceStatusView()->sendButton());
        settle();
        EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
        ASSERT_EQ(chat->messageItems().size(), rows + 1);
        EXPECT_EQ(chat->messageItems().last().message->length, c.seconds);
    }
}

// A microphone that cannot start says so; one plugged in while the client runs records at the
// next press.
TEST_F(HoldToTalkTest, APressSaysWhyNothingRecordsAndUsesAMicrophoneAddedLater)
{
    bool plugged = false;
    QEVPlatform::setAudioSession(QEVAudioSession::createDefault([&] { return plugged; }));
    // A microphone that does not open.
    FLAudioDevices::setCaptureFactory([clock = m_clock] {
        return std::make_unique<FLFileAudioCapture>(QStringLiteral("/nonexistent/microphone"),
                                                    clock);
    });
    FLAudioRecorder::resetForTesting(m_clock);
    QEVChatViewController* chat = openVoiceChat();
    QEVButton* button = chat->inputBarView()->voiceInputButton();
    falen::test::WindowPointer finger(chat);
    const auto alertMessages = [] {
        QStringList messages;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            messages << alert->title() + QLatin1Char('|') + alert->message();
        return messages;
    };

    finger.press(finger.pointOf(button));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("无法录音|这台设备没有可用的麦克风")});
    finger.release(finger.pointOf(button));
    closeAlerts();

    // Listed at the press, but it does not start.
    plugged = true;
    finger.press(finger.pointOf(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alertMessages().isEmpty(); }, 5000));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("无法录音|录音没有成功，请稍后再试")});
    EXPECT_EQ(overlay(chat), VoiceStatusViewState::Hidden);
    EXPECT_EQ(button->text(), QStringLiteral("按住 录音"));
    finger.release(finger.pointOf(button));
    closeAlerts();

    FLAudioDevices::setCaptureFactory([source = m_source, clock = m_clock] {
        return std::make_unique<FLFileAudioCapture>(source, clock);
    });
    finger.press(finger.pointOf(button));
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    m_clock->advance(1500);
    finger.release(finger.pointOf(button));
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
    EXPECT_EQ(chat->voiceLength(), 2);
    EXPECT_TRUE(alertMessages().isEmpty());
    QEVPlatform::setAudioSession(m_platform->audioSession);
}

// The client's own microphone and loudspeaker on a sound server of the test's own, which then
// hangs (stopped where it stands, its connection still open): a press of "按住 录音" and a tap on
// a voice cost the window nothing, and each says in the app's words that nothing can be recorded
// or played. Once the server goes on, the next press records.
TEST_F(ChatScreenTest, ASoundServerThatHangsNeverHoldsTheWindow)
{
    if (!falen::test::PrivateSoundServer::available())
        GTEST_SKIP() << "no sound server to start on this machine";
    QTemporaryDir folder;
    falen::test::PrivateSoundServer sound(folder.path());
    ASSERT_TRUE(sound.start());
    const QByteArray previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", sound.address().toUtf8());
    const auto restore = qScopeGuard([&] {
        FLAudioPlayer::resetForTesting();
        FLAudioRecorder::resetForTesting();
        FLAudioDevices::setOutputFactory({});
        if (previousServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", previousServer);
    });
    QEVAppDelegate::installPlatformServices();
    FLAudioRecorder::resetForTesting();
    FLAudioPlayer::resetForTesting();

    // A voice of the friend's, already in the media folder.
    const QString url = QStringLiteral("http://127.0.0.1:9/hung.amr");
    {
        QFile file(FLAudioCache::cachePathForKey(FLAudioManager::cacheKeyForURL(QUrl(url))));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FLAudioConvert::amrDataFromWaveData(QByteArray(16000, '\0')));
    }
    launchSignedIn();
    auto voice = std::make_shared<QEVMessage>();
    voice->mSenderId = kFriend;
    voice->mType = MessageContentType::Voice;
    voice->mContent = url;
    voice->length = 1;
    voice->msgtype = 2;
    voice->mRecvTime = QEVClock::now();
    voice->setMOriginateMessageID(++m_serverId);
    voice->sessionType = SessionType::Person;
    QEVMessageDataHandler::handler()->processReceiverMessages({voice});
    QEVChatViewController* chat = openChat(QEVMessageDataHandler::handler()->getTopicWithContactId(
        kFriend, TopicReceiverType::Contact));
    falen::test::WindowPointer finger(chat);
    finger.tap(chat->inputBarView()->leftOperButton());
    settle();
    QEVButton* talk = chat->inputBarView()->voiceInputButton();
    ASSERT_EQ(talk->text(), QStringLiteral("按住 录音"));
    const auto lastRow = [&] { return chat->rowViewAt(int(chat->messageItems().size()) - 1); };
    QEVVoiceView* bubble = lastRow()->contentVoiceView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble->state() == QEVVoiceView::Ready; }, 5000));
    const auto overlay = [&] { return chat->voiceStatusView()->state(); };
    const auto alerts = [] {
        QStringList shown;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            shown << alert->title() + QLatin1Char('|') + alert->message();
        return shown;
    };
    // A hold of a second and a half records.
    const auto holdRecords = [&] {
        finger.press(finger.pointOf(talk));
        if (!QTest::qWaitFor([&] { return overlay() == VoiceStatusViewState::Recording; }, 5000))
            return false;
        QTest::qWait(1500);
        finger.release(finger.pointOf(talk));
        return QTest::qWaitFor([&] { return overlay() == VoiceStatusViewState::Recorded; }, 5000);
    };
    const auto cancelRecording = [&] {
        finger.tap(chat->voiceStatusView()->cancelButton());
        settle();
        EXPECT_EQ(overlay(), VoiceStatusViewState::Hidden);
    };
    // The connection is up when the server hangs, as on a desktop where it hangs later.
    ASSERT_TRUE(holdRecords());

    sound.hang();
    falen::test::LoopGaps gaps;
    // "试听" of what was recorded.
    finger.tap(chat->voiceStatusView()->controlButton());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return falen::test::shownNote(chat->window()) == QStringLiteral("没有可用的扬声器，无法播放");
    }, 10000));
    EXPECT_EQ(overlay(), VoiceStatusViewState::Recorded);
    cancelRecording();
    finger.press(finger.pointOf(talk));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 10000));
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("无法录音|这台设备没有可用的麦克风")});
    finger.release(finger.pointOf(talk));
    EXPECT_EQ(overlay(), VoiceStatusViewState::Hidden);
    EXPECT_EQ(talk->text(), QStringLiteral("按住 录音"));
    closeAlerts();
    finger.tap(lastRow()->bgBubbleButton());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return falen::test::shownNote(chat->window()) == QStringLiteral("没有可用的扬声器，无法播放");
    }, 10000));
    EXPECT_EQ(bubble->state(), QEVVoiceView::Ready);
    const qint64 longest = gaps.longestMs();
    qInfo() << "the main thread's longest stall on a hung sound server:" << longest << "ms";
    EXPECT_LT(longest, QEVPulseAudio::kReplyTimeoutMs / 4);

    sound.resume();
    EXPECT_TRUE(holdRecords());
    cancelRecording();
}

namespace {

void saveScreen(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(falen::test::screenshotDirectory() + QLatin1Char('/') + name));
}

} // namespace

// A conversation with every row kind, then the pad, the keyboard and the recording overlay.
TEST_F(HoldToTalkTest, Screenshots)
{
    launchSignedIn();
    const QString local = QStringLiteral("shot.webp");
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(120, 170, 90));
    ASSERT_TRUE(photo.save(Utils::cachePathForMedia(local), "JPEG"));
    const QEVTopicPtr topic = receive({4000, 3000});
    const auto add = [](quint64 type, qint64 sender, const QString& content, qint64 serverId) {
        auto message = std::make_shared<QEVMessage>();
        message->mSenderId = sender;
        message->mType = type;
        message->mContent = content;
        message->length = 5;
        message->msgtype = 2;
        message->mRecvTime = QEVClock::now().addSecs(-serverId);
        message->setMOriginateMessageID(serverId);
        message->sessionType = SessionType::Person;
        return message;
    };
    QEVMessageDataHandler::handler()->processReceiverMessages(
        {add(MessageContentType::Voice, kFriend, QStringLiteral("http://127.0.0.1:9/v.amr"), 900),
         add(MessageContentType::Flower, kFriend, QStringLiteral("1"), 800),
         add(MessageContentType::News, kFriend,
             QStringLiteral("{\"template\":1,\"articleCount\":1,\"articles\":[{\"title\":"
                            "\"春季运动会通知\",\"picUrl\":\"\",\"url\":\"http://127.0.0.1:9/a\","
                            "\"description\":\"本周五上午九点在操场举行。\"}]}"),
             700)});
    QEVChatViewController* chat = openChat(topic);
    chat->sendMessageWithText(QStringLiteral("好的，谢谢老师！详情见 http://example.com/notice"));
    chat->sendEncodedPicture(Utils::cachePathForMedia(local), QByteArray("RIFF"));
    settle();
    saveScreen(m_delegate->window(), QStringLiteral("chat_conversation.png"));

    chat->toggleRight();
    settle();
    saveScreen(m_delegate->window(), QStringLiteral("chat_pad_open.png"));

    chat->toggleLeft();
    chat->toggleLeft();
    QEVKeyboardInfo info;
    info.endFrame = QRectF(chat->mapToGlobal(QPoint(0, chat->height() - 216)),
                           QSizeF(chat->width(), 216));
    QEVKeyboardEvents::instance()->postWillShow(info);
    chat->inputBarView()->textView()->setText(QStringLiteral("明天几点到校？"));
    settle();
    saveScreen(m_delegate->window(), QStringLiteral("chat_keyboard_up.png"));
    QEVKeyboardEvents::instance()->postWillHide(info);

    chat->setEditType(ChatEditType::Voice);
    chat->buttonEventDown();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recording));
    m_clock->advance(3000);
    ASSERT_TRUE(QTest::qWaitFor([] { return false; }, 300) || true);
    saveScreen(m_delegate->window(), QStringLiteral("chat_overlay_recording.png"));
    chat->buttonEventUp();
    ASSERT_TRUE(waitOverlay(chat, VoiceStatusViewState::Recorded));
    saveScreen(m_delegate->window(), QStringLiteral("chat_overlay_recorded.png"));
    chat->doCancel();
}

// A tap on a picture bubble, delivered to the window as the platform delivers it, opens the
// browser on that picture; a tap on the browser closes it again.
TEST_F(ChatScreenTest, ATappedPictureOpensTheBrowserAndATapClosesIt)
{
    launchSignedIn();
    QEVChatViewController* chat = openChat(receive({600}));
    chat->sendMessageWithImage(picture(300));
    ASSERT_TRUE(QTest::qWaitFor([chat] { return chat->messageItems().size() == 2; }, 20000));
    settle();

    QEVChatMessageView* row = nullptr;
    for (QEVChatMessageView* view : chat->findChildren<QEVChatMessageView*>()) {
        if (view->isVisible() && view->style() == MessageViewStyle::PictureOut)
            row = view;
    }
    ASSERT_TRUE(row);
    QWidget* top = chat->window();
    QWindow* handle = top->windowHandle();
    ASSERT_TRUE(handle);
    const QWidget* bubble = row->bgBubbleButton();
    const QPoint at = bubble->mapTo(top, bubble->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);

    auto openBrowser = [top] {
        for (auto* browser : top->findChildren<QEVPhotoBrowserController*>()) {
            if (browser->isVisible())
                return browser;
        }
        return static_cast<QEVPhotoBrowserController*>(nullptr);
    };
    ASSERT_TRUE(openBrowser());
    ManualAnimations::runPending(); // the fade-in, then the pages
    QEVPhotoView* page = openBrowser()->photoViewAt(0);
    ASSERT_TRUE(page);
    const QString sent = chat->messageItems().at(1).message->mContent;
    EXPECT_EQ(page->photo()->imageURL, QUrl::fromLocalFile(Utils::cachePathForMedia(sent)));
    EXPECT_EQ(page->photo()->fromImageView, row->contentImageView());
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(top->width() / 2, top->height() / 2));
    QTest::qWait(QApplication::doubleClickInterval()); // no second tap comes
    ManualAnimations::runPending(); // the wait for a second tap, then the way back
    EXPECT_TRUE(QTest::qWaitFor([&] { return openBrowser() == nullptr; }, 3000));
}
