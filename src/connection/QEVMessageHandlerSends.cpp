// Sends of chat messages and tips waiting for the server's answer: written once, written again
// under the same id on the next connection or when the parent sends again, and answered by the
// acceptance that names them.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVConnectionReplies.h"
#include "connection/QEVReplyPairing.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QFile>

#include <algorithm>

using replies::center;

namespace {

using QEVMessagePtr = std::shared_ptr<QEVMessage>;

QEVMessageDataHandler* messages() {
    return QEVMessageDataHandler::handler();
}

QEVContactDataHandler* contacts() {
    return QEVContactDataHandler::handler();
}

} // namespace

void QEVMessageHandler::sendMessage(const QEVMessagePtr& message, const QList<qint64>& receiverIds,
                                    qint8 receiverType) {
    if (!message)
        return;
    const bool isTip = !SessionType::isChat(message->sessionType);
    QEVSendMessageProtocol codec;
    codec.receiverType = receiverType;
    codec.receiverIDs = receiverIds;
    codec.clientMessageID = message->clientMessageId();
    codec.contentType = qint32(message->mType);
    codec.msgtype = qint32(message->msgtype);
    codec.sessionType = message->sessionType;
    switch (message->mType) {
    case MessageContentType::Text:
        codec.content = message->mContent.toUtf8();
        break;
    case MessageContentType::Picture:
        codec.content = message->webPData;
        codec.suffix = QStringLiteral("webp");
        break;
    case MessageContentType::Voice: {
        codec.content = message->voiceData;
        QFile voice(Utils::cachePathForMedia(Utils::fileNameByPath(message->mContent)));
        if (codec.content.isEmpty() && voice.open(QIODevice::ReadOnly))
            codec.content = voice.readAll();
        if (codec.content.isEmpty()) {
            // A voice nobody can play is not sent: the message stays unsent.
            qCWarning(lcFalen) << "voice of message" << message->msgId << "cannot be read; not sent";
            return;
        }
        codec.suffix = QStringLiteral("amr");
        codec.length = message->length;
        break;
    }
    case MessageContentType::Flower:
        codec.content = message->mContent.toUtf8();
        if (receiverType == SendReceiverType::Person) {
            // Flowers go to preset parents only.
            QList<qint64> parents;
            for (const qint64 id : receiverIds) {
                const auto contact = contacts()->getContact(id);
                if (contact && contact->isPreset && contact->contactType == 2)
                    parents << id;
            }
            codec.receiverIDs = parents;
        }
        break;
    default:
        break;
    }
    std::optional<QEVMessagePacket> packet = falen::codec::buildRequest(0x2101, &codec);
    if (!packet) {
        Q_EMIT failureMessage(QString::fromUtf8(kRequestTooLargeText));
        return;
    }
    // Sent again while its first send still waits (unanswered, or answered by a failure): it is
    // written again under the same id, which a server that took it already answers with its
    // first answer, and a server that lost it takes now. Writing nothing would leave it failed
    // for good. The earlier ticket goes: an answer to either write settles it once.
    const auto waiting =
        std::find_if(m_waitingSends.begin(), m_waitingSends.end(), [&](const WaitingSend& w) {
            return w.localId == message->msgId && w.isTip == isTip;
        });
    if (waiting != m_waitingSends.end()) {
        m_pairing->forget(std::exchange(waiting->ticket, 0));
        waiting->packet = std::move(*packet);
        writeWaitingSend(*waiting);
        return;
    }
    WaitingSend send;
    send.localId = message->msgId;
    send.clientId = message->clientMessageId();
    send.isTip = isTip;
    send.packet = std::move(*packet);
    if (writeWaitingSend(send))
        m_waitingSends.append(std::move(send));
}

bool QEVMessageHandler::writeWaitingSend(WaitingSend& send) {
    if (const std::optional<quint64> ticket = sendTracked(send.packet)) {
        send.ticket = *ticket;
        send.toRewrite = false;
        return true;
    }
    // Between two connections: it goes out once the next one has signed in, within its
    // watchdog, instead of failing at once.
    send.toRewrite = isConnectedOrReconnecting();
    return send.toRewrite;
}

void QEVMessageHandler::rewriteWaitingSends() {
    const qint64 userId = QEVSetting::sharedSetting()->userId();
    // A chat message deleted meanwhile, or accepted by another way, is not sent again; nor is
    // one shown failed, which goes again only when the parent sends it again.
    const auto stillWaits = [userId](const WaitingSend& send) {
        if (send.isTip)
            return true;
        if (!messages()->isWaitingForAcceptance(send.localId))
            return false;
        QEVMessagePtr message = messages()->getMessageWithMessageId(send.localId);
        if (!message)
            message = QEVSQLiteHandler::handler().queryMessageWithMsgId(send.localId).value(0);
        return message && message->mSenderId == userId && message->mOriginateMessageID() == 0;
    };
    m_waitingSends.removeIf(
        [&](const WaitingSend& send) { return send.toRewrite && !stillWaits(send); });
    for (WaitingSend& send : m_waitingSends) {
        if (!send.toRewrite)
            continue;
        send.toRewrite = false;
        send.ticket = m_pairing->writeAgain(send.packet, replyCommandOf(0x2101));
    }
}

std::optional<QEVMessageHandler::WaitingSend>
QEVMessageHandler::takeWaitingSend(std::optional<qint64> clientId, std::optional<bool> isTip) {
    for (qsizetype i = 0; i < m_waitingSends.size(); ++i) {
        const WaitingSend& send = m_waitingSends.at(i);
        const bool named = clientId && send.clientId == *clientId &&
                           (!isTip || send.isTip == *isTip);
        if (clientId ? named : send.ticket != 0) {
            m_pairing->forget(send.ticket);
            return m_waitingSends.takeAt(i);
        }
    }
    return std::nullopt;
}

QString QEVMessageHandler::sensitiveWordText(const QString& serverText) {
    // "<local message id>:<banned words>". The screens delete the message the id names, so an
    // id that is not one of the signed-in user's messages still waiting for the server's
    // acceptance is replaced by 0, which names none.
    const qsizetype colon = serverText.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return serverText;
    bool isNumber = false;
    const qint64 id = serverText.left(colon).trimmed().toLongLong(&isNumber);
    const QEVMessagePtr message =
        isNumber && id > 0 ? messages()->getMessageWithMessageId(id) : QEVMessagePtr();
    const bool stillSending = message &&
                              message->mSenderId == QEVSetting::sharedSetting()->userId() &&
                              message->mOriginateMessageID() == 0;
    if (stillSending)
        return serverText;
    return QStringLiteral("0") + serverText.mid(colon);
}

void QEVMessageHandler::processSendMsg(QEVMessagePacket& packet) {
    const qint16 result = packet.readShort();
    if (result == 0) {
        QEVSendMessageProtocol reply;
        reply.clientUnpackImpl(packet);
        // The acceptance names the message it accepts, by its client id and, through its session
        // type, its kind: tips and chat messages number their ids apart. One that names no
        // waiting send (a repeat of an answer given already, a stray) must not take the answer
        // of another.
        const bool isTip = !SessionType::isChat(reply.sessionType);
        const std::optional<WaitingSend> send = takeWaitingSend(reply.clientMessageID, isTip);
        if (!send) {
            qCInfo(lcFalen) << "acceptance of" << (isTip ? "tip" : "message")
                            << reply.clientMessageID << "which waits for none; dropped";
            return;
        }
        // A tip's acceptance changes nothing: sent tips keep no server id.
        if (!send->isTip) {
            reply.clientMessageID = send->localId;
            messages()->processSendMessageProtocol(reply);
        }
        return;
    }
    const QString text = packet.readUTF8String();
    if (result != 3) {
        // A failure names no message: it answers the oldest send still waiting on this
        // connection, which stays to be written again (sent again by hand, or on the next
        // connection) and shows failed when its watchdog runs out.
        for (WaitingSend& send : m_waitingSends) {
            if (send.ticket != 0) {
                m_pairing->forget(std::exchange(send.ticket, 0));
                return;
            }
        }
        qCInfo(lcFalen) << "send failure for no waiting send; dropped";
        return;
    }
    // "<local id>:<banned words>"; without a ":" the whole text is the words, and the refusal
    // answers the oldest send still waiting.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool isNumber = false;
    const qint64 id = text.left(colon).trimmed().toLongLong(&isNumber);
    const std::optional<WaitingSend> send =
        takeWaitingSend(colon >= 0 && isNumber ? std::optional<qint64>(id) : std::nullopt);
    if (!send) {
        qCInfo(lcFalen) << "banned-word refusal for no waiting send; dropped";
        return;
    }
    // Only the tips model holding the refused tip undoes it; a chat refusal stays the
    // conversation's. The tip keeps its id, so its model finds it.
    const QString refusal = QString::number(send->localId) + QLatin1Char(':') + text.mid(colon + 1);
    if (send->isTip)
        center()->post(QString::fromLatin1(QEVTipsSensitiveWordNotify), refusal);
    else
        center()->post(QString::fromLatin1(QEVErrorSensitiveWordNotify),
                       sensitiveWordText(colon >= 0 ? refusal : text));
}
