#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <memory>

class FLAudioDownloader;
class QNetworkReply;
struct FLAudioError;

//! Hears how one download ended.
class FLAudioDownloaderDelegate {
public:
    virtual ~FLAudioDownloaderDelegate() = default;
    virtual void audioDownloaderDidFinish(FLAudioDownloader* downloader) { }
    //! `error` is null when there is nothing more to say.
    virtual void audioDownloaderDidFailWithError(FLAudioDownloader* downloader,
                                                 const FLAudioError* error) { }
};

//! One download of one voice file: a GET that bypasses every cache and gives up after 15 s. A
//! status of 400 or more, a body over 4 MiB or an address that is not http(s) fails. The delegate
//! is told on a later turn of the main loop, never inside the call that started it.
class FLAudioDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 15000;
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;

    //! Creates the downloader and starts it. The downloader is released with deleteLater, so
    //! its owner may drop it from inside a delegate call.
    static std::shared_ptr<FLAudioDownloader> downloaderWithURL(const QUrl& url,
                                                                FLAudioDownloaderDelegate* delegate,
                                                                const QVariant& userInfo);
    ~FLAudioDownloader() override;

    void start();
    //! Stops the transfer; nobody is told.
    void cancel();

    QUrl url() const { return m_url; }
    QVariant userInfo() const { return m_userInfo; }
    //! The body received so far.
    QByteArray audioData() const { return m_audioData; }

    //! Test-only: the time-out of downloads started from now on (0: the normal 15 s).
    static void setTimeoutForTesting(int msec);

private:
    FLAudioDownloader(const QUrl& url, FLAudioDownloaderDelegate* delegate, const QVariant& userInfo);
    void didReceiveResponse();
    void didReceiveData();
    void didFinish();
    void fail(const FLAudioError& error);
    void failTooLarge();
    void failLater(const FLAudioError& error);

    QUrl m_url;
    FLAudioDownloaderDelegate* m_delegate;
    QVariant m_userInfo;
    QPointer<QNetworkReply> m_connection;
    QByteArray m_audioData;
    bool m_responded = false;
};
