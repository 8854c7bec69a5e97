#pragma once

#include <QString>

//! Why an HTTP request failed: the transport's error code (QNetworkReply::NetworkError, or -1
//! for a request that could not be built), the HTTP status when one arrived, and a text for the
//! user.
struct QEVHttpError {
    int code = 0;
    int httpStatus = 0;
    QString message;

    //! The user's text for a transport failure (a QNetworkReply::NetworkError and the HTTP
    //! status, 0 when none arrived), in the client's language: the engine's own texts are
    //! English and name sockets and protocols.
    static QString descriptionForNetworkError(int networkError, int httpStatus);
};
