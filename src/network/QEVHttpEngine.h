#pragma once

#include "network/QEVHttpError.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QEVHttpRequest;
class QNetworkAccessManager;

//! The client's door to the service's HTTP API and the photo-question partner: one operation per
//! endpoint over one shared HTTP client. Completions get the raw response body, errors the
//! transport's error; both arrive on the main thread. The engine parses no reply except through
//! the explicit readers below.
class QEVHttpEngine {
public:
    //! Form fields, kept sorted by key in character-code order (the signing order).
    using Fields = QMap<QString, QString>;
    using CompletionHandler = std::function<void(const QByteArray& body)>;
    using ErrorHandler = std::function<void(const QEVHttpError& error)>;
    //! Called with the request before it is queued (null when it could not be built).
    using OperationBlock = std::function<void(QEVHttpRequest* request)>;

    QEVHttpEngine() = delete;

    //! The shared HTTP client, created on first use.
    static QNetworkAccessManager* client();
    //! Test-only: drops the shared client (and any request still running on it).
    static void resetForTesting();

    // Generic requests --------------------------------------------------------------------------

    //! Sends `fields` to serverIP + apiName: as the query for "GET", as a URL-encoded form for
    //! "POST".
    static void requestWithParams(const Fields& fields, const QString& apiName,
                                  const QString& serverIP, const QString& httpMethod,
                                  CompletionHandler completion, ErrorHandler error);
    //! The same, handing the request to `operation` before it is queued.
    static void requestWithParams(const Fields& fields, const QString& apiName,
                                  const QString& serverIP, const QString& httpMethod,
                                  OperationBlock operation, CompletionHandler completion,
                                  ErrorHandler error);
    //! The signed POST to the API host: adds app_key, version and time, then sign.
    static void postWithParams(const Fields& fields, const QString& apiName,
                               CompletionHandler completion, ErrorHandler error);

    // Endpoints of the service ------------------------------------------------------------------

    //! Sign-in; the password travels AES-encrypted only.
    static void loginWithMoblie(const QString& mobile, int role, const QString& password,
                                CompletionHandler completion, ErrorHandler error);
    static void getAdWithUserId(qint64 userId, CompletionHandler completion, ErrorHandler error);
    static void getVerifyCodeWithMoblie(const QString& mobile, CompletionHandler completion,
                                        ErrorHandler error);
    static void checkVerifyCodeWithCode(const QString& code, CompletionHandler completion,
                                        ErrorHandler error);
    //! Web-app authority for the signed-in account (its id, province and phone number).
    static void authAppWithAppid(const QString& appId, const QString& appKey, qint64 userId,
                                 const QString& province, const QString& userMobile,
                                 CompletionHandler completion, ErrorHandler error);
    static void getAppDetailWithAppid(const QString& appId, const QString& appKey, qint64 userId,
                                      const QString& province, CompletionHandler completion,
                                      ErrorHandler error);
    //! Shares a link to the given class circles in the name of `userId`.
    static void shareWithForumIds(const QList<qint64>& forumIds, const QString& content,
                                  const QString& title, const QString& url, const QString& type,
                                  qint64 userId, CompletionHandler completion, ErrorHandler error);
    //! The unsigned points query.
    static void getMyScoresWithMobile(const QString& mobile, int userRole,
                                      CompletionHandler completion, ErrorHandler error);

    // Endpoints of the photo-question partner ---------------------------------------------------

    //! Uploads a question picture as file part "pic"; `operation` sees the request (to follow
    //! the upload), or null when the picture cannot be read, in which case `error` follows.
    static void submitQuestionImageWithUserId(qint64 userId, const QString& imageFile,
                                              const QString& imageName, OperationBlock operation,
                                              CompletionHandler completion, ErrorHandler error);
    static void getImageSearchResultWithUserId(qint64 userId, const QString& imageSearchIds,
                                               CompletionHandler completion, ErrorHandler error);
    static void getImageSearchHistoryWithLastImageSearchId(qint64 lastImageSearchId,
                                                           qint64 userId,
                                                           CompletionHandler completion,
                                                           ErrorHandler error);

    // Request building (pure; the server side checks with the same functions) ------------------

    //! key=value pairs in key order joined by "&", values as they are.
    static QString signingText(const Fields& fields);
    //! `fields` plus "sign" over all of them.
    static Fields withSign(const Fields& fields);
    //! Seconds since 1970 with six decimals, as the signed POST's "time".
    static QString timeText(const QDateTime& now);
    //! The signed POST's fields at `now`.
    static Fields signedPostFields(const Fields& fields, const QDateTime& now);
    //! The five encrypted web-app fields with their "sign" (no userMobile).
    static Fields webAppFields(const QString& appId, const QString& appKey, qint64 userId,
                               const QString& province);
    //! The share request's fields with their "sign".
    static Fields shareFields(const QList<qint64>& forumIds, const QString& content,
                              const QString& title, const QString& url, const QString& type,
                              qint64 userId);
    //! AES of a text under the HTTP API's key and IV (derived from the two configured seeds);
    //! an empty text when the cipher yields nothing.
    static QString encryptField(const QString& plainText);
    //! The reverse of encryptField, for the server side; nothing when it does not decrypt.
    static std::optional<QString> decryptField(const QString& cipherText);

    // Reply readers -----------------------------------------------------------------------------

    //! What a sign-in reply says. Only a JSON object with error_code 0 is a success; any other
    //! body is a failure with a text fit to show.
    struct LoginReply {
        bool ok = false;
        qint64 errorCode = -1;
        QString message;
        QString city;
    };
    static LoginReply parseLoginReply(const QByteArray& body);
};
