#pragma once

#include "partner/QPHRequest.h"

#include <QObject>

#include <functional>
#include <optional>

//! Answers the partner apps that ask who is signed in: keeps the request that arrived through an
//! opened URL until the user is signed in and connected, tells the service the partner is being
//! used and, once the service allows it, opens the partner with the user's name and phone code.
//! One shared instance.
class QEVSupportAppHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandleDelayMs = 1000;
    //! A partner is answered no sooner than this after its request is handled.
    static constexpr int kAnswerDelayMs = 1000;
    //! The request type that asks for the user's identity.
    static constexpr qint64 kIdentityRequestType = 1;
    //! The demo partner's answers carry this type; the others echo the request's.
    static constexpr qint64 kDemoAnswerType = 2;

    static QEVSupportAppHandler* handler();
    //! Test-only: drops the instance and every answer still waiting.
    static void resetForTesting();

    //! Keeps the request, replacing an earlier one. When `ready` says the user is signed in,
    //! the main shell is shown and the connection is up, it is handled a second later; otherwise
    //! it waits for the sign-in chain's board-list reply.
    void retainRequest(const QPHRequest& request, const std::function<bool()>& ready = {});
    //! Handles the pending request, if any, and forgets it: an identity request is announced to
    //! the service at once and answered when the service allowed it, a second later at the
    //! earliest; any other request is dropped.
    void handleQPHRequest();
    const std::optional<QPHRequest>& pendingRequest() const { return m_pending; }

    //! Answers a known partner (by its configured id); any other id gets nothing.
    void sendResponseFromRequest(const QPHRequest& request);
    void sendResponseForDemoRequest(const QPHRequest& request);
    void sendResponseForMenlioRequest(const QPHRequest& request);
    void sendResponseForVantoquizRequest(const QPHRequest& request);

    //! {"user_name":"…", "mobile":"…", "xxx_app_name":"…"} in exactly this layout. Quotes,
    //! backslashes and control characters in the values are escaped so the partner reads the
    //! values back unchanged; other values stand as they are.
    static QString partnerReplyText(const QString& userName, const QString& mobile,
                                    const QString& appName);
    //! The reply text of the signed-in user, from the settings record.
    static QString replyTextForSignedInUser();
    //! The phone number as the partners know it: lower-case MD5 hex of its encrypted form under
    //! the HTTP API's field cipher; empty when it cannot be encrypted.
    static QString phoneCode(const QString& phoneNumber);
    //! Whether the service's reply to an authority request allows the app: JSON whose "status"
    //! reads as the integer 0.
    static bool authorityGranted(const QByteArray& body);

Q_SIGNALS:
    //! A pending request was handled (whether or not an answer follows).
    void requestHandled(const QPHRequest& request);

private:
    QEVSupportAppHandler() = default;
    void sendResponse(const QPHRequest& request, qint64 type);
    std::optional<QPHRequest> m_pending;
};
