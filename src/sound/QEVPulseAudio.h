#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class QObject;
struct pa_context;
struct pa_operation;
struct pa_sample_spec;
struct pa_stream;
struct pa_threaded_mainloop;

//! The connection to the desktop's sound server (PulseAudio, or PipeWire speaking its protocol)
//! that the microphone and the loudspeaker share. It is made when first needed and made anew
//! once the server has gone, and the devices are asked for each time they are needed, so a
//! server or a device that comes or goes while the client runs is seen at the next recording or
//! voice. Safe from any thread; the server's notices run on a thread of its own.
class QEVPulseAudio {
public:
    //! How long a call waits for the server before it gives up.
    static constexpr int kReplyTimeoutMs = 2000;

    //! Holds the server thread's lock: every call into the connection or a stream is made with
    //! it, and the notices run with it.
    class Lock {
    public:
        explicit Lock(QEVPulseAudio& audio);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        QEVPulseAudio& m_audio;
    };

    static QEVPulseAudio& shared();
    ~QEVPulseAudio();

    //! Whether the connection is up, connecting first when it is not (or no longer) up. Waits for
    //! the server up to kReplyTimeoutMs: never on the main thread (see connectAside).
    bool connect();
    //! Whether the connection is up now, without asking the server.
    bool isReady();
    //! Connects on a thread of its own and then calls `then`, on the main thread, with whether
    //! the connection is up; never waits. Callers who ask while a connection is being made hear
    //! its outcome. Nothing is called once `context` (which lives on the main thread) is gone.
    void connectAside(QObject* context, std::function<void(bool up)> then);
    //! The input to record from: the default one when it is a microphone, else the first
    //! microphone (what an output plays, its monitor, is none); empty without one or without a
    //! server.
    QByteArray microphone();
    //! Asks the server connected by connect() for its microphone (empty: it has none); nothing
    //! when the question went unanswered or there was no connection left to ask: another thread
    //! may have found the server gone and dropped the connection since.
    std::optional<QByteArray> askMicrophone();

    //! With the lock held: the connection (null before the first connect) and its loop.
    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* loop() const { return m_loop; }
    //! With the lock held: waits until `done` says so, the notices running meanwhile, for at most
    //! `msec`; whether it is done. Notices that change what `done` reads must call wake().
    bool waitFor(const std::function<bool()>& done, int msec = kReplyTimeoutMs);
    //! With the lock held: waits for an operation of the server (and releases it); false when
    //! it did not end in time.
    bool finish(pa_operation* operation);
    //! From a notice: lets waitFor look again.
    void wake();

    //! With the lock held: a new stream of voice (8 kHz mono 16-bit) on the connection; null
    //! without one. Its state notices must call wake().
    pa_stream* newVoiceStream();
    //! With the lock held: a new stream named `name` of samples laid out as `format`, on the
    //! connection; null without one. Its state notices must call wake() when anyone waits for it.
    pa_stream* newStream(const char* name, const pa_sample_spec& format);
    //! With the lock held: waits until a stream being connected is ready; false when it failed
    //! or the server did not answer in time.
    bool waitUntilReady(pa_stream* stream);
    //! Takes the lock, silences the stream's notices, ends it and lets it go; null afterwards. A
    //! stream the server has not answered for yet is ended once it does.
    void release(pa_stream*& stream);
    //! As release(stream), and cancels `pending`, an operation of the stream whose answer would
    //! call back into its owner (a drain): the server may answer it after the owner is gone.
    //! Both are null afterwards.
    void release(pa_stream*& stream, pa_operation*& pending);

private:
    QEVPulseAudio();
    void dropContext();
    //! With the lock held: the connection is up.
    bool contextReady() const;

    struct Guard;
    std::unique_ptr<Guard> m_guard;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};
