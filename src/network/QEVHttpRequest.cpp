/*
 * Holds a request's URL, method and fields, and builds a multipart body from them once the first
 * file is added.
 */
#include "network/QEVHttpRequest.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkRequest>

#include <memory>

namespace {

QByteArray quotedHeaderValue(const QString& text)
{
    // Form part names and file names travel inside double quotes; keep them from ending the
    // quoted text or the header line.
    QByteArray out = text.toUtf8();
    // The name a"b.png becomes a%22b.png.
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

} // namespace

QEVHttpRequest::QEVHttpRequest(const QUrl& url, const QString& method,
                               const QMap<QString, QString>& fields, QObject* parent)
    : QObject(parent)
    , m_url(url)
    , m_method(method)
    , m_fields(fields)
{
}

QEVHttpRequest::~QEVHttpRequest() = default;

bool QEVHttpRequest::addFilePart(const QString& name, const QString& path, const QString& fileName,
                                 const QString& contentType)
{
    auto file = std::make_unique<QFile>(path);
    // Opening comes before any body is built, so a failure leaves the request as it was, with
    // hasFileParts unchanged.
    if (!file->open(QIODevice::ReadOnly))
        return false;
    // The plain fields go in once, ahead of the first file; later files are appended without
    // repeating them.
    if (!m_multiPart) {
        m_multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType, this);
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QByteArray("form-data; name=\"") + quotedHeaderValue(it.key()) + '"');
            part.setBody(it.value().toUtf8());
            m_multiPart->append(part);
        }
    }
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"") + quotedHeaderValue(name)
                       + QByteArray("\"; filename=\"") + quotedHeaderValue(fileName) + '"');
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType.toUtf8());
    part.setBodyDevice(file.get());
    // setBodyDevice does not take ownership, and the file is read during sending, so it must live
    // as long as the multipart body.
    file.release()->setParent(m_multiPart);
    m_multiPart->append(part);
    return true;
}
