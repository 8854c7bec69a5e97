#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

class QHttpMultiPart;

//! One HTTP request while it is being built: the caller of an upload may add a file part and
//! follow the upload's progress. It lives until its reply is finished.
class QEVHttpRequest : public QObject {
    Q_OBJECT
public:
    QEVHttpRequest(const QUrl& url, const QString& method, const QMap<QString, QString>& fields,
                   QObject* parent = nullptr);
    ~QEVHttpRequest() override;

    QUrl url() const { return m_url; }
    QString method() const { return m_method; }
    const QMap<QString, QString>& fields() const { return m_fields; }

    //! Adds the file at `path` as a form part; the request then goes as multipart/form-data.
    //! False when the file cannot be read.
    bool addFilePart(const QString& name, const QString& path, const QString& fileName,
                     const QString& contentType);
    bool hasFileParts() const { return m_multiPart != nullptr; }
    //! The multipart body with every field and file; null until a file part was added.
    QHttpMultiPart* multiPart() const { return m_multiPart; }

Q_SIGNALS:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);

private:
    QUrl m_url;
    QString m_method;
    QMap<QString, QString> m_fields;
    QHttpMultiPart* m_multiPart = nullptr; // child of this request
};
