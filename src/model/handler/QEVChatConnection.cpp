#include "model/handler/QEVChatConnection.h"

#include "entity/QEVMessage.h"
#include "foundation/QEVLog.h"

namespace {
class OfflineConnection final : public QEVChatConnection {
public:
    bool isConnected() const override { return false; }
    void sendMessage(const std::shared_ptr<QEVMessage>&, const QList<qint64>&, qint8) override {
        qCInfo(lcFalen) << "no connection: message not sent";
    }
    void deleteMessage(const std::shared_ptr<QEVMessage>&) override {}
    void deleteSession(const std::shared_ptr<QEVTopic>&) override {}
    quint64 syncHistoryCloudMessage(qint8, qint64, const QDateTime&, qint8,
                                    std::function<void(const QEVHistoryPageEnd&)>) override {
        return 0;
    }
    void quickReplyMessage(const std::shared_ptr<QEVMessage>&) override {}
    void getMasterContactWithGrouptype(qint8) override {}
};

QEVChatConnection*& installed() {
    static QEVChatConnection* connection = nullptr;
    return connection;
}
} // namespace

QEVChatConnection* QEVChatConnection::current() {
    static OfflineConnection offline;
    return installed() ? installed() : &offline;
}

void QEVChatConnection::setCurrent(QEVChatConnection* connection) {
    installed() = connection;
    // A sent message's watchdog asks whichever connection is installed when it starts; one sent
    // while the connection is being made again waits for it within the watchdog.
    QEVMessage::setConnectedProbe([] { return current()->isConnectedOrReconnecting(); });
}
