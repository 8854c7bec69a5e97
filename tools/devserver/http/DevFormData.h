#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

class QHttpServerRequest;

namespace falen::devserver {

//! One uploaded file of a multipart form.
struct DevFormFile {
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

//! The fields of an HTTP request as the service reads them: the query of a GET, a URL-encoded
//! or multipart form body of a POST.
struct DevFormData {
    QMap<QString, QString> fields;
    QMap<QString, DevFormFile> files;

    static DevFormData fromRequest(const QHttpServerRequest& request);
    //! "a=1&b=%26": "+" reads as a space, percent escapes are decoded as UTF-8.
    static QMap<QString, QString> parseUrlEncoded(const QByteArray& body);
    //! Nothing when the body does not follow the boundary's framing.
    static std::optional<DevFormData> parseMultipart(const QByteArray& body,
                                                     const QByteArray& boundary);
};

} // namespace falen::devserver
