// Request operations of the handshake on every connect.
#include "connection/QEVMessageHandler.h"

#include "connection/QEVConnectionAccount.h"
#include "connection/QEVReplyPairing.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "protocol/common/QEVClientUpgradeCheckProtocol.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/common/QEVUserActiveProtocol.h"
#include "protocol/common/QEVUserLoginProtocol.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"

#include <QSysInfo>

namespace {

QString clientVersionText()
{
    return QStringLiteral(FALEN_VERSION);
}

} // namespace

bool QEVMessageHandler::sendRequest(qint16 command, const QEVProtocol& codec)
{
    return sendTracked(command, codec).has_value();
}

std::optional<quint64> QEVMessageHandler::sendTracked(qint16 command, const QEVProtocol& codec,
                                                      qint64 forumId, qint64 subjectId)
{
    // The one request builder of the codecs: a request whose values do not fit the wire is
    // refused whole (and logged there), never sent cut.
    std::optional<QEVMessagePacket> packet = falen::codec::buildRequest(command, &codec);
    if (!packet) {
        // The codec's reason is for the log (written there); the parent hears it in her words.
        Q_EMIT failureMessage(QString::fromUtf8(kRequestTooLargeText));
        return std::nullopt;
    }
    return sendTracked(std::move(*packet), forumId, subjectId);
}

quint64 QEVMessageHandler::sendClaimedRequest(qint16 command, const QEVProtocol& codec,
                                              qint64 forumId)
{
    return sendTracked(command, codec, forumId).value_or(0);
}

void QEVMessageHandler::clientVersionCheck()
{
    QEVClientUpgradeCheckProtocol codec;
    codec.versionNum = clientVersionText();
    sendRequest(0x1249, codec);
}

void QEVMessageHandler::login()
{
    // Nothing may come before the account's store can keep it: whatever arrived would be
    // acknowledged unkept, or not at all and pulled in vain.
    if (!account().openStore()) {
        if (QEVSQLiteHandler::handler().lastFailure()
            == QEVSQLiteHandler::Failure::UnreadableSchema) {
            // A store this version cannot read does not open by waiting: the sign-in ends, its
            // reason told by the store's watch.
            qCWarning(lcFalen) << "the store cannot be read by this version; no sign-in";
            account().setIsAutoLogin(false);
            disconnect();
            QEVAppRouter::router().loadLoginPage();
            QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVNotifyLoginFailed),
                                                         QString());
            return;
        }
        waitForStore();
        return;
    }
    if (m_storeWaitSince >= 0) {
        qCInfo(lcFalen) << "the store opened; signing in";
        QEVStoreWatch::instance()->writeSucceeded();
    }
    m_storeWaitSince = -1;
    m_storeTimer->stop();
    QEVUserLoginProtocol codec;
    codec.userId = account().userId();
    codec.password = account().password();
    codec.currentDeviceId = Utils::UUID();
    codec.clientVersion = clientVersionText();
    codec.phoneModel = QSysInfo::currentCpuArchitecture();
    codec.systemVersion = QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
    m_pairing->setAwaitsSignIn(true);
    sendRequest(0x1101, codec);
}

void QEVMessageHandler::waitForStore()
{
    // Requests that need the session wait as for a login under way.
    m_pairing->setAwaitsSignIn(true);
    if (m_storeWaitSince < 0) {
        m_storeWaitSince = QEVClock::steadyMSecs();
        qCWarning(lcFalen) << "the store cannot be opened; the login waits for it";
    }
    // Held by another program, or failing (a full disk): the parent hears which, once.
    QEVStoreWatch::instance()->writeFailed();
    m_storeTimer->start(kStoreRetryMs);
}

void QEVMessageHandler::activeAccount()
{
    QEVUserActiveProtocol codec;
    codec.phoneNumber = account().phoneNumber();
    codec.password = account().password();
    sendRequest(0x1201, codec);
}

void QEVMessageHandler::logout()
{
    sendPacket(QEVMessagePacket::packetFromCommand(0x1103));
}
