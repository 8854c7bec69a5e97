/*
 * Turns an HTTP request into named fields and uploaded files. fromRequest picks the source: the
 * query for a GET, parseMultipart for a multipart body and parseUrlEncoded for any other body. A
 * name that occurs twice keeps its last value, and a multipart body that breaks the framing ends
 * as an empty form, so callers notice it only by the missing fields.
 */
#include "devserver/http/DevFormData.h"

#include <QHttpServerRequest>
#include <QUrl>
#include <QUrlQuery>

namespace falen::devserver {

namespace {

// The plus signs go first: "a+b%2Bc" becomes "a b+c", whereas decoding first would turn the
// escaped plus into a space too.
QString decodeComponent(QByteArray text)
{
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// The value of `name="..."` in a Content-Disposition header.
QString dispositionValue(const QByteArray& header, const QByteArray& name)
{
    const QByteArray marker = name + "=\"";
    qsizetype at = -1;
    // Match the parameter name whole: "name" must not be found inside "filename".
    for (qsizetype from = 0; (at = header.indexOf(marker, from)) >= 0; from = at + 1) {
        // In 'form-data; filename="a.png"; name="pic"' the first hit follows an "e" and is passed
        // over; the second follows a space and is taken.
        if (at == 0 || header.at(at - 1) == ' ' || header.at(at - 1) == ';')
            break;
    }
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = header.indexOf('"', start);
    return end < 0 ? QString() : QString::fromUtf8(header.mid(start, end - start));
}

} // namespace

QMap<QString, QString> DevFormData::parseUrlEncoded(const QByteArray& body)
{
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" splits, so "a=1=2" gives "1=2", and a bare "a" gets an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        fields.insert(decodeComponent(key), decodeComponent(value));
    }
    return fields;
}

std::optional<DevFormData> DevFormData::parseMultipart(const QByteArray& body,
                                                       const QByteArray& boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    DevFormData form;
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    while (true) {
        // Each turn starts with at on a delimiter, be it the first one found or the one that ended
        // the last part.
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return form; // closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", at);
        if (headerEnd < 0)
            return std::nullopt;
        const QByteArray headers = body.mid(at, headerEnd - at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            return std::nullopt;
        // With headerEnd 40 and next 50 the content is the 6 bytes from 44 to 49; the line break
        // before the delimiter is not part of it.
        const QByteArray content = body.mid(headerEnd + 4, next - headerEnd - 4);
        QByteArray disposition;
        QByteArray contentType;
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const QByteArray lower = trimmed.toLower();
            if (lower.startsWith("content-disposition:"))
                disposition = trimmed.mid(20).trimmed();
            else if (lower.startsWith("content-type:"))
                contentType = trimmed.mid(13).trimmed();
        }
        const QString name = dispositionValue(disposition, "name");
        // A part is a file when it carries a filename, even an empty one, and a text field
        // otherwise.
        if (disposition.contains("filename=\""))
            form.files.insert(name, {dispositionValue(disposition, "filename"), contentType,
                                     content});
        else
            form.fields.insert(name, QString::fromUtf8(content));
        // Skips the line break, so that at is on the delimiter again.
        at = next + 2;
    }
}

DevFormData DevFormData::fromRequest(const QHttpServerRequest& request)
{
    DevFormData form;
    if (request.method() == QHttpServerRequest::Method::Get) {
        for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded))
            form.fields.insert(key, value);
        return form;
    }
    const QByteArray type = request.value("Content-Type");
    if (type.toLower().startsWith("multipart/form-data")) {
        const qsizetype at = type.indexOf("boundary=");
        QByteArray boundary = at < 0 ? QByteArray() : type.mid(at + 9).trimmed();
        // A lone quote both starts and ends with a quote, hence the size test.
        if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
            boundary = boundary.mid(1, boundary.size() - 2);
        if (auto parsed = parseMultipart(request.body(), boundary))
            return *parsed;
        return form;
    }
    form.fields = parseUrlEncoded(request.body());
    return form;
}

} // namespace falen::devserver
