/*
 * Sends text, pictures and voice from the chat, runs the message menu and opens the screens behind
 * taps on rows. A send passes canSend first, which may create the conversation, and ends in
 * sendComposed; a picture goes through the encoder thread in between. Menu actions work on the
 * message that showMessageMenu stored in m_currentMessage. The other methods keep the title in
 * step with the conversation and the address book, and leave the chat when the contact of a
 * personal conversation is gone.
 */
#include "screens/message/QEVChatViewController.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVFavorite.h"
#include "model/handler/QEVFavoriteConnection.h"
#include "model/models/QEVFavoriteModel.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/message/QEVChatDetailViewController.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/web/QEVShareWebViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QThreadPool>

#include <utility>

namespace {

using namespace QEVChatInputGeometry;

constexpr qint64 kPillGapSeconds = 300;
constexpr qint64 kFullPage = 10;
constexpr qint16 kPersonalTopic = TopicReceiverType::Contact;

// Pictures are encoded one after another on one thread, so they reach the conversation in the
// order they were given.
QThreadPool& pictureEncoder()
{
    // Built on first use and owned by the application object, so it outlives any single chat and
    // pictures still queued are encoded after the chat closes.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(qApp);
        made->setMaxThreadCount(1);
        // A negative timeout keeps the one thread alive between pictures instead of ending it when
        // idle.
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Picture names are times in milliseconds: a second picture within the same one takes the next
// free millisecond rather than overwrite the first. Only the one encoder thread calls this.
QString freshPicturePath()
{
    // The existence test is enough because the previous picture's file was written on this same
    // thread before the next name is sought. If the name for 1700000000.123 is taken, and the
    // clock has not moved, step 1 tries "1700000000.124000.webp". The clock is read again on each
    // try, so the candidates move on with time as well.
    QString path = Utils::createImagePathForWebP();
    for (qint64 step = 1; QFile::exists(path); ++step) {
        const double seconds = double(QEVClock::currentMSecsSinceEpoch() + step) / 1000.0;
        path = Utils::cachePathForMedia(QString::asprintf("%f.webp", seconds));
    }
    return path;
}

} // namespace

// ---- Sending

bool QEVChatViewController::canSend()
{
    // Not a plain question: it may create the conversation or show an alert, so it belongs at the
    // start of a user's send and on the interface thread.
    const QEVTopicPtr topic = openTopic();
    if (!topic) {
        // Without a contact there is nobody to make the conversation with.
        if (!m_contactUser)
            return false;
        checkTopicisCreateOrNot();
        return true;
    }
    const QList<qint64> ids = topic->getContactIds();
    const auto* contacts = QEVContactDataHandler::handler();
    qsizetype unknown = 0;
    for (const qint64 id : ids) {
        if (!contacts->getContact(id))
            ++unknown;
    }
    // The send is refused when no receiver is in the address book: with three receivers and two
    // unknown it goes on, with three unknown it stops. A conversation with no receivers at all
    // stops too, as 0 equals 0.
    if (unknown == ids.size()) {
        auto* alert = new QEVAlertView(QStringLiteral("对话没有接收者，您不能发送消息。"), QString(),
                                       QStringLiteral("取消"), {QStringLiteral("确定")});
        alert->show();
        return false;
    }
    return true;
}

// Makes the personal conversation at the first send, titled with the contact's alias. An open
// conversation, or a chat without a contact, is left as it is, so calling it twice does no harm.
void QEVChatViewController::checkTopicisCreateOrNot()
{
    if (openTopic() || !m_contactUser)
        return;
    auto topic = std::make_shared<QEVTopic>(m_contactUser->contactID, kPersonalTopic);
    topic->mTopicTilte = m_contactUser->alias;
    topic->mLatestRecTime = QEVClock::now();
    QEVMessageDataHandler::handler()->setTopic(topic);
}

// Common last step of all sends: the caller sets content and type, this adds sender and time. The
// result says whether the message was taken; textViewReturn uses it to decide if the field may be
// emptied.
bool QEVChatViewController::sendComposed(const QEVMessagePtr& message)
{
    message->mSenderId = QEVSetting::sharedSetting()->userId();
    message->mRecvTime = QEVClock::now();
    message->msgtype = 2;
    return QEVMessageDataHandler::handler()->sendMessage(message);
}

bool QEVChatViewController::sendMessageWithText(const QString& text)
{
    if (!canSend())
        return false;
    if (const auto analytics = QEVPlatform::analytics())
        analytics->event(QStringLiteral("event_message_send"));
    auto message = std::make_shared<QEVMessage>();
    message->mContent = text;
    message->mType = MessageContentType::Text;
    return sendComposed(message);
}

void QEVChatViewController::sendMessageWithImage(const QImage& image)
{
    // Checked before the picture is queued, because this may show an alert or create the
    // conversation and so cannot run on the encoder thread.
    if (!canSend())
        return;
    // The worker merely carries this pointer along; it is tested back on the application's thread,
    // where the chat lives and may have been deleted meanwhile.
    QPointer<QEVChatViewController> self(this);
    pictureEncoder().start([self, image] {
        const QString path = freshPicturePath();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        // The cached file holds JPEG data although its name ends in ".webp"; the WebP bytes travel
        // separately with the message. Code reading the cache must not go by the extension.
        const bool written = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG", 100)
                             && Utils::writePrivateFile(path, jpeg);
        const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(image);
        // Both forms are needed. If either fails the picture is dropped with a log line, and no
        // message appears in the conversation.
        if (!written || !webp) {
            qCWarning(lcFalen) << "a picture to send could not be encoded";
            return;
        }
        // The call is posted to the application object, which exists whether or not the chat does,
        // and the chat is looked up when the call runs.
        QMetaObject::invokeMethod(
            qApp,
            [self, path, bytes = *webp] {
                if (self)
                    self->sendEncodedPicture(path, bytes);
            },
            Qt::QueuedConnection);
    });
}

// Runs after encoding, back on the interface thread. canSend is not asked again, since
// sendMessageWithImage has done so for this picture.
void QEVChatViewController::sendEncodedPicture(const QString& path, const QByteArray& webp)
{
    auto message = std::make_shared<QEVMessage>();
    // The message carries the bare file name; didClicekWithImageView finds the local file from it
    // until the content becomes an address.
    message->mContent = Utils::fileNameByPath(path);
    message->webPData = webp;
    message->mType = MessageContentType::Picture;
    sendComposed(message);
}

void QEVChatViewController::sendVoiceWithVoiceFileName(const QString& fileName, qint64 length)
{
    if (!canSend())
        return;
    auto message = std::make_shared<QEVMessage>();
    message->mContent = fileName;
    message->length = qint32(length);
    message->mType = MessageContentType::Voice;
    sendComposed(message);
}

void QEVChatViewController::goPhotoLibrary()
{
    pickPictures(0);
}

void QEVChatViewController::goCapture()
{
    pickPictures(2);
}

void QEVChatViewController::pickPictures(int sourceType)
{
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = sourceType;
    QPointer<QEVChatViewController> self(this);
    // The picker may answer after the chat has closed, so the pointer is tested for each picture.
    // They are queued in the order chosen, and the single encoder thread keeps that order.
    picker->selectedFinishBlock = [self](const QList<QImage>& images) {
        for (const QImage& image : images) {
            if (self)
                self->sendMessageWithImage(image);
        }
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), this);
}

// ---- Message menu

void QEVChatViewController::showMessageMenu(QEVChatMessageView* row, QWidget* bubble,
                                            qint64 style)
{
    // The chat takes the focus from the text field before the menu opens.
    setFocus();
    QList<QEVMenuItem> items;
    const QEVMenuItem remove{QStringLiteral("删除"), [this] { goDelete(); }};
    const QEVMenuItem favorite{QStringLiteral("收藏"), [this] { goFavorite(); }};
    switch (style) {
    case MessageViewStyle::TextIn:
    case MessageViewStyle::TextOut:
        items = {{QStringLiteral("复制"), [this] { goCopy(); }}, remove, favorite};
        break;
    case MessageViewStyle::VoiceIn:
    case MessageViewStyle::VoiceOut:
        // The label names the mode the tap will switch to: with the speaker on it offers the
        // earpiece, and the reverse.
        items = {{QEVSetting::sharedSetting()->isSpeakerMode() ? QStringLiteral("听筒播放")
                                                               : QStringLiteral("扬声器播放"),
                  [this] { goChagePlayMode(); }},
                 remove, favorite};
        break;
    default:
        // The news styles are tested as a range, so they must stay next to each other in the
        // enumeration, with NewsSingle1 first and NewsMulti3 last. News can be deleted but not
        // kept as a favorite.
        if (style >= MessageViewStyle::NewsSingle1 && style <= MessageViewStyle::NewsMulti3)
            items = {remove};
        else
            items = {remove, favorite};
    }
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    menu->setMenuItems(items);
    menu->update();
    menu->setTargetRect(bubble->geometry(), row);
    menu->setMenuVisible(true, true);
    // The menu actions take no argument and read the message through currentMessage(), so it has
    // to be set for each menu shown.
    m_currentMessage = messageOfRow(row);
}

void QEVChatViewController::goCopy()
{
    // Copies the handler's whole content rather than mContent, because a row may draw just part of
    // a long text.
    if (const QEVMessagePtr message = currentMessage())
        QGuiApplication::clipboard()->setText(
            QEVMessageDataHandler::handler()->wholeContent(*message));
}

void QEVChatViewController::goDelete()
{
    const QEVMessagePtr message = currentMessage();
    // A message that is already gone counts as done; the failure text is for a deletion the
    // handler refused.
    if (message && !QEVMessageDataHandler::handler()->deleteMessage(message, openTopic()))
        UtilsUI::showFailedWithMessage(QString::fromUtf8(kDeleteFailedText));
}

void QEVChatViewController::goChagePlayMode()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setIsSpeakerMode(!setting->isSpeakerMode());
}

void QEVChatViewController::goFavorite()
{
    const QEVMessagePtr message = currentMessage();
    if (!message)
        return;
    QEVFavorite favorite;
    favorite.authorId = message->mSenderId;
    const QEVTopicPtr topic = openTopic();
    // The conversation's title is passed along for working out the author's name; without an open
    // conversation it is empty.
    favorite.authorName = QEVFavoriteModel::authorNameForFavorite(
        message->mSenderId, topic ? topic->mTopicTilte : QString());
    switch (message->mType) {
    case MessageContentType::Text:
        favorite.type = qint8(FavoriteType::Text);
        favorite.content = FavoriteContent::make(
            FavoriteType::Text, QEVMessageDataHandler::handler()->wholeContent(*message));
        break;
    case MessageContentType::Picture:
        favorite.type = qint8(FavoriteType::Image);
        favorite.content =
            FavoriteContent::make(FavoriteType::Image, QStringLiteral("图片"), message->mContent);
        break;
    case MessageContentType::Voice:
        favorite.type = qint8(FavoriteType::Voice);
        favorite.content = FavoriteContent::make(FavoriteType::Voice, QStringLiteral("录音"),
                                                 message->mContent, message->length);
        break;
    // Types with no favorite form of their own are stored as a text with an empty JSON object.
    default:
        favorite.type = qint8(FavoriteType::Text);
        favorite.content = QStringLiteral("{}");
    }
    // The wait started here is ended by addFavoriteNotify when the answer comes.
    m_favoriteWait->start(QEVFavoriteConnection::current()->addFavoriteWithFavorite(favorite));
}

void QEVChatViewController::addFavoriteNotify(const QVariant& object)
{
    m_favoriteWait->finish();
    const auto reply = object.value<std::shared_ptr<QEVUserAddFavoriteProtocol>>();
    // An answer that does not carry the expected protocol object is treated as favorite id 0,
    // which leaves the choice of wording to the model.
    showSucessMessage(QEVFavoriteModel::addFavoriteAnswerText(reply ? reply->favoriteID : 0));
}

void QEVChatViewController::errorSensitiveWordNotify(const QVariant& object)
{
    const QString text = object.toString();
    // The text has the form "id:words", split at the first colon, so "57:a:b" gives message 57 and
    // the words "a:b".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A refusal that names no message shows the server's words whole and removes nothing.
    if (colon < 0) {
        UtilsUI::showAlert(QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(text));
        return;
    }
    bool ok = false;
    const qint64 msgId = text.left(colon).toLongLong(&ok);
    auto* chats = QEVMessageDataHandler::handler();
    // The refused message is deleted when the part before the colon is a number other than 0. With
    // anything else nothing is deleted, but the words after the colon are still shown.
    if (ok && msgId != 0) {
        if (const QEVMessagePtr message = chats->getMessageWithMessageId(msgId))
            chats->deleteMessage(message, openTopic());
    }
    UtilsUI::showAlert(QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(text.mid(colon + 1)));
}

// ---- Taps on rows

void QEVChatViewController::pushScreen(QEVViewController* screen)
{
    screen->setHidesBottomBarWhenPushed(true);
    if (QEVNavigationViewController* stack = navigationController())
        stack->pushViewController(screen, true);
    else
        screen->deleteLater();
}

void QEVChatViewController::didGoUserPage(qint64 userId)
{
    // The user's own picture leads to the settings page, since the user need not be in the address
    // book.
    if (userId == QEVSetting::sharedSetting()->userId()) {
        pushScreen(new QEVUserChildViewController());
        return;
    }
    // Only people of the address book have a profile to show.
    if (const auto contact = QEVContactDataHandler::handler()->getContact(userId))
        pushScreen(new QEVContactDetailViewController(contact));
}

void QEVChatViewController::didClickdNewsURL(const QVariantMap& article)
{
    const QString address = article.value(QStringLiteral("url")).toString();
    // Only web pages open in the browser: an article may carry any address.
    const QString scheme = QUrl(address).scheme().toLower();
    // An empty or relative address has no scheme and is ignored here too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    QEVWebViewController* browser = nullptr;
    // The browser with sharing is used when there is at least one forum to share to.
    if (!QEVForumModel::shareForumModel()->forumArray().isEmpty())
        browser = new QEVShareWebViewController(
            address, article.value(QStringLiteral("title")).toString());
    else
        browser = new QEVWebViewController(address);
    browser->setShowActionButton(true);
    pushScreen(browser);
}

void QEVChatViewController::didclickedWithHttp(const QString& url)
{
    auto* browser = new QEVWebViewController(url);
    browser->setShowActionButton(true);
    pushScreen(browser);
}

void QEVChatViewController::didclickedWithTel(const QString& number)
{
    auto* sheet = new QEVActionSheet(QStringLiteral("拨打电话？"), QStringLiteral("取消"),
                                     QStringLiteral("呼叫%1").arg(number), {});
    // The number is captured by value because the sheet answers after this method has returned.
    // Index 0 is the call button, and other answers do nothing.
    sheet->showInView(this, [number](int index) {
        if (index == 0)
            UtilsUI::callPhone(number);
    });
}

void QEVChatViewController::didClicekWithImageView(QEVChatMessageView* row,
                                                   QEVImageView* imageView)
{
    const QEVMessagePtr message = messageOfRow(row);
    if (!message)
        return;
    // The content may hold several parts joined by "#", of which the last is the address: "a#b#c"
    // opens "c". Without a "#" the whole content is used.
    const QStringList parts = message->mContent.split(QLatin1Char('#'));
    const QString address = parts.size() > 1 ? parts.last() : message->mContent;
    auto photo = std::make_shared<QEVPhoto>();
    photo->fromImageView = imageView;
    // The user's own picture before the server took it is a file of the media cache.
    const QUrl url(address);
    photo->imageURL =
        url.scheme().isEmpty() ? QUrl::fromLocalFile(Utils::cachePathForMedia(address)) : url;
    auto* browser = new QEVPhotoBrowserController(window());
    browser->setPhotos({photo});
    browser->show();
}

// ---- Title and contact checks

QString QEVChatViewController::groupTitle() const
{
    const QEVTopicPtr topic = openTopic();
    if (!topic)
        return title();
    // For a conversation titled "Class" with 12 contact ids this gives "Class(12人)".
    return QStringLiteral("%1(%2人)").arg(topic->mTopicTilte).arg(topic->getContactIds().size());
}

bool QEVChatViewController::checkContactIsExistWithTopic(const QEVTopicPtr& topic) const
{
    // Also false for a group, so false alone does not mean a contact is missing; updateView tests
    // the receiver type as well.
    if (!topic || topic->mReceiverType != kPersonalTopic)
        return false;
    return QEVContactDataHandler::handler()->getContact(topic->mReceiverId) != nullptr;
}

// For a chat opened from a contact before any conversation exists: it stays while the contact is
// in the address book and closes otherwise.
void QEVChatViewController::handlePersonalChat()
{
    if (m_contactUser && QEVContactDataHandler::handler()->isExistedContact(m_contactUser->contactID))
        setTitle(m_contactUser->alias);
    else
        goBack();
}

// Renews the title or leaves the chat after contacts or conversations changed. With deleted set, a
// chat without an open conversation is left alone; otherwise such a chat is judged by its contact
// in handlePersonalChat.
void QEVChatViewController::updateView(bool deleted)
{
    const QEVTopicPtr topic = openTopic();
    if (deleted) {
        if (!topic)
            return;
        if (checkContactIsExistWithTopic(topic) || topic->mReceiverType != kPersonalTopic)
            setTitle(groupTitle());
        else
            goBack();
        return;
    }
    if (!topic) {
        handlePersonalChat();
    } else if (topic->mReceiverType == kPersonalTopic) {
        if (checkContactIsExistWithTopic(topic))
            setTitle(topic->mTopicTilte);
        else
            goBack();
    } else {
        setTitle(groupTitle());
    }
}

void QEVChatViewController::updateChatViewTitle()
{
    const QEVTopicPtr topic = openTopic();
    if (!topic)
        return;
    if (topic->mReceiverType == kPersonalTopic) {
        // Takes the contact's present alias, so a renamed contact shows at once. If the contact is
        // missing the old title stays; closing the chat is updateView's work.
        if (const auto contact = QEVContactDataHandler::handler()->getContact(topic->mReceiverId))
            setTitle(contact->alias);
    } else {
        setTitle(groupTitle());
    }
}

void QEVChatViewController::clickChatDetail()
{
    inputBarView()->textView()->resignFirstResponder();
    const QEVTopicPtr topic = openTopic();
    if (topic && !topic->mMsgs.isEmpty()) {
        // A recording or preview in progress is ended before the detail screen covers the chat.
        doCancel();
        pushScreen(new QEVChatDetailViewController());
    } else {
        UtilsUI::showDeafultWithMessage(QStringLiteral("您还没有发过消息"));
    }
}
