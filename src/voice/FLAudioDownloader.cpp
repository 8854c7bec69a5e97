/*
 * Runs one HTTP GET and gathers its body in memory up to a fixed limit. start() connects the
 * reply's signals to handlers that work on m_connection, and a null m_connection means the
 * transfer is over, so a late signal does nothing. Success leaves through the end of didFinish(),
 * failure through fail(), and both clear m_connection before they tell the delegate.
 */
#include "voice/FLAudioDownloader.h"

#include "foundation/QEVLog.h"
#include "network/QEVHttpEngine.h"
#include "voice/FLAudioError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

int& timeoutForTesting()
{
    static int msec = 0;
    return msec;
}

} // namespace

std::shared_ptr<FLAudioDownloader> FLAudioDownloader::downloaderWithURL(
    const QUrl& url, FLAudioDownloaderDelegate* delegate, const QVariant& userInfo)
{
    std::shared_ptr<FLAudioDownloader> downloader(new FLAudioDownloader(url, delegate, userInfo),
                                                  [](FLAudioDownloader* d) {
                                                      // Its owner is done with it: no more
                                                      // calls, whatever the transfer does.
                                                      d->m_delegate = nullptr;
                                                      // Stops the traffic now; the destructor's own
                                                      // cancel() comes only when the event loop gets to
                                                      // the deletion.
                                                      d->cancel();
                                                      d->deleteLater();
                                                  });
    downloader->start();
    return downloader;
}

FLAudioDownloader::FLAudioDownloader(const QUrl& url, FLAudioDownloaderDelegate* delegate,
                                     const QVariant& userInfo)
    : m_url(url), m_delegate(delegate), m_userInfo(userInfo)
{
}

FLAudioDownloader::~FLAudioDownloader()
{
    cancel();
}

void FLAudioDownloader::setTimeoutForTesting(int msec)
{
    timeoutForTesting() = msec;
}

void FLAudioDownloader::start()
{
    // A restart drops the earlier transfer and its bytes, so the body cannot mix two replies.
    cancel();
    m_audioData.clear();
    m_responded = false;
    const QString scheme = m_url.scheme().toLower();
    if (!m_url.isValid() || m_url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failLater({FLAudioError::Domain::Refused, 0, QStringLiteral("not a web address")});
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt counts this time-out from the last bytes moved, so a slow but steady transfer may take
    // longer in all.
    request.setTransferTimeout(timeoutForTesting() > 0 ? timeoutForTesting() : kTimeoutMs);
    QNetworkReply* reply = QEVHttpEngine::client()->get(request);
    if (!reply) {
        failLater({FLAudioError::Domain::Transport, 0, QStringLiteral("no connection")});
        return;
    }
    m_connection = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &FLAudioDownloader::didReceiveResponse);
    connect(reply, &QNetworkReply::readyRead, this, &FLAudioDownloader::didReceiveData);
    connect(reply, &QNetworkReply::finished, this, &FLAudioDownloader::didFinish);
}

void FLAudioDownloader::cancel()
{
    // The member is cleared and the signals are cut before abort(), because abort() can emit
    // finished() on the spot and would otherwise lead into didFinish().
    QNetworkReply* reply = m_connection;
    m_connection = nullptr;
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void FLAudioDownloader::didReceiveResponse()
{
    QNetworkReply* reply = m_connection;
    if (!reply || m_responded)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status there is no answer to judge yet. m_responded stays false, so the next
    // signal looks again.
    if (!status.isValid())
        return;
    m_responded = true;
    if (status.toInt() >= 400) {
        fail({FLAudioError::Domain::Http, status.toInt(),
              reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()});
        return;
    }
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // A missing Content-Length reads as 0 and passes here; didReceiveData() counts the bytes that
    // really come.
    if (announced > kMaxBodyBytes) {
        failTooLarge();
        return;
    }
    m_audioData.reserve(qMax<qint64>(0, announced));
}

void FLAudioDownloader::didReceiveData()
{
    // This may fail the transfer and clear m_connection, so the member is read only afterwards.
    didReceiveResponse();
    QNetworkReply* reply = m_connection;
    if (!reply)
        return;
    // Tested before the bytes are copied: exactly 4,194,304 in all still pass, while 4,000,000
    // held and 200,000 waiting make 4,200,000 and fail.
    if (m_audioData.size() + reply->bytesAvailable() > kMaxBodyBytes) {
        failTooLarge();
        return;
    }
    m_audioData.append(reply->readAll());
}

void FLAudioDownloader::didFinish()
{
    QNetworkReply* reply = m_connection;
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        // A status of 400 or more is told as itself, not as the transfer's error.
        didReceiveResponse();
        // Null here means that the status has already been reported through fail().
        if (!m_connection)
            return;
        qCInfo(lcFalen) << "voice: download failed:" << reply->error();
        fail({FLAudioError::Domain::Transport, int(reply->error()), reply->errorString()});
        return;
    }
    // Takes the bytes not yet read; the size limit can still fail the transfer at this point.
    didReceiveData();
    if (!m_connection)
        return;
    m_connection = nullptr;
    reply->deleteLater();
    if (m_delegate)
        m_delegate->audioDownloaderDidFinish(this);
}

void FLAudioDownloader::failTooLarge()
{
    fail({FLAudioError::Domain::Refused, 0, QStringLiteral("voice file too large")});
}

// `error` belongs to the caller and is good only during the delegate's call. The body is emptied
// first, so a failed download shows no partial audio.
void FLAudioDownloader::fail(const FLAudioError& error)
{
    cancel();
    m_audioData.clear();
    if (m_delegate)
        m_delegate->audioDownloaderDidFailWithError(this, &error);
}

// Needed for failures found inside start(): the caller of downloaderWithURL() does not hold the
// downloader yet and could not tell whose failure it hears. With `this` as context, Qt drops the
// queued call if the object is deleted first.
void FLAudioDownloader::failLater(const FLAudioError& error)
{
    QMetaObject::invokeMethod(
        this, [this, error] { fail(error); }, Qt::QueuedConnection);
}
