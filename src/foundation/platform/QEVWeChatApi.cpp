/*
 * Answers every WeChat call as a machine without WeChat: messages are dropped with a log line and
 * reported as not sent.
 */
#include "foundation/platform/QEVWeChatApi.h"

#include "foundation/QEVLog.h"

namespace {

class AbsentWeChat final : public QEVWeChatApi {
public:
    bool registerApp(const QString& appId, const QString& description) override
    {
        qCDebug(lcFalen) << "wechat: registered" << description << "(WeChat is not installed)";
        // True although nothing was registered, so this result does not reveal that WeChat is
        // absent; isWXAppInstalled() does.
        return true;
    }
    // The receiver is never called, so it may be null here.
    bool handleOpenURL(const QUrl&, QEVWeChatReceiver*) override { return false; }
    bool isWXAppInstalled() const override { return false; }
    bool isWXAppSupportApi() const override { return false; }
    bool sendReq(const QEVWeChatRequest&) override
    {
        qCInfo(lcFalen) << "wechat: not installed; request not sent";
        return false;
    }
    bool sendResp(const QEVWeChatGetMessageResponse&) override
    {
        qCInfo(lcFalen) << "wechat: not installed; response not sent";
        return false;
    }
};

} // namespace

std::shared_ptr<QEVWeChatApi> QEVWeChatApi::createDefault()
{
    return std::make_shared<AbsentWeChat>();
}
