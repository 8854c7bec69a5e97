#include "sound/QEVPulseAudio.h"

#include "foundation/QEVLog.h"
#include "voice/FLAudioConvert.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <optional>
#include <vector>

namespace {

// What the server says of its inputs, gathered by the notices of one question.
struct Inputs {
    QEVPulseAudio* audio = nullptr;
    bool done = false;
    QByteArray defaultName;
    std::vector<QByteArray> microphones;
};

void wakeOnChange(pa_context*, void* audio)
{
    static_cast<QEVPulseAudio*>(audio)->wake();
}

// A stream let go before the server answered for it: it ends as soon as the server does.
void endOnceReady(pa_stream* stream, void*)
{
    if (pa_stream_get_state(stream) == PA_STREAM_READY) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
    }
}

// Who waits for a connection being made aside.
struct AsideWaiter {
    QPointer<QObject> context;
    std::function<void(bool)> then;
};

} // namespace

// Whoever makes a new connection does so alone; the others wait for it.
struct QEVPulseAudio::Guard {
    QMutex connecting;
    //! Connections made for the main thread, one at a time, and who waits for the one under way.
    QMutex aside;
    std::vector<AsideWaiter> waiters;
    QThreadPool connector;
};

QEVPulseAudio::Lock::Lock(QEVPulseAudio& audio)
    : m_audio(audio)
{
    pa_threaded_mainloop_lock(m_audio.m_loop);
}

QEVPulseAudio::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_audio.m_loop);
}

QEVPulseAudio& QEVPulseAudio::shared()
{
    static QEVPulseAudio audio;
    return audio;
}

QEVPulseAudio::QEVPulseAudio()
    : m_guard(std::make_unique<Guard>())
{
    m_guard->connector.setMaxThreadCount(1);
    m_loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(m_loop, "falen-sound");
    pa_threaded_mainloop_start(m_loop);
}

QEVPulseAudio::~QEVPulseAudio()
{
    m_guard->connector.waitForDone();
    {
        Lock lock(*this);
        dropContext();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void QEVPulseAudio::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

bool QEVPulseAudio::contextReady() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool QEVPulseAudio::connect()
{
    QMutexLocker connecting(&m_guard->connecting);
    Lock lock(*this);
    if (contextReady())
        return true;
    // A connection that failed stays failed: the server went (or never was); ask it anew.
    dropContext();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Falen");
    if (!m_context)
        return false;
    pa_context_set_state_callback(m_context, &wakeOnChange, this);
    // Never start a server of our own: the desktop's is the one the user hears.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        return false;
    }
    const bool settled = waitFor([this] {
        return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
               || pa_context_get_state(m_context) == PA_CONTEXT_READY;
    });
    if (settled && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    qCInfo(lcFalen) << "sound: no sound server"
                    << (settled ? pa_strerror(pa_context_errno(m_context)) : "answers");
    dropContext();
    return false;
}

bool QEVPulseAudio::isReady()
{
    Lock lock(*this);
    return contextReady();
}

void QEVPulseAudio::connectAside(QObject* context, std::function<void(bool up)> then)
{
    QMutexLocker locker(&m_guard->aside);
    m_guard->waiters.push_back({context, std::move(then)});
    if (m_guard->waiters.size() > 1)
        return;
    // A server that hangs holds whoever connects for as long as it is let; that is never the
    // main thread.
    m_guard->connector.start([this] {
        const bool up = connect();
        std::vector<AsideWaiter> waiters;
        {
            QMutexLocker answered(&m_guard->aside);
            waiters.swap(m_guard->waiters);
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [waiters = std::move(waiters), up] {
                    for (const AsideWaiter& waiter : waiters) {
                        if (waiter.context)
                            waiter.then(up);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

QByteArray QEVPulseAudio::microphone()
{
    // A server that went away (restarted, say) since the connection was last used is only found
    // gone when asked: then the question goes once more, to the server that is there now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connect())
            return {};
        if (const std::optional<QByteArray> name = askMicrophone())
            return *name;
        if (isReady())
            return {};
    }
    return {};
}

std::optional<QByteArray> QEVPulseAudio::askMicrophone()
{
    Lock lock(*this);
    // Between the connection and this question another thread may have found the server gone
    // and made a new connection, which failed and left none: the sound library aborts the
    // process when asked to use a connection that is not there.
    if (!contextReady())
        return std::nullopt;
    Inputs inputs;
    inputs.audio = this;
    const auto serverInfo = [](pa_context*, const pa_server_info* info, void* data) {
        auto* in = static_cast<Inputs*>(data);
        if (info && info->default_source_name)
            in->defaultName = info->default_source_name;
        in->done = true;
        in->audio->wake();
    };
    if (!finish(pa_context_get_server_info(m_context, serverInfo, &inputs)) || !inputs.done)
        return std::nullopt;
    // The wait let go of the lock: the same may have happened meanwhile.
    if (!contextReady())
        return std::nullopt;
    inputs.done = false;
    const auto sourceInfo = [](pa_context*, const pa_source_info* info, int last, void* data) {
        auto* in = static_cast<Inputs*>(data);
        if (last != 0) {
            in->done = true;
            in->audio->wake();
            return;
        }
        // A monitor hears what an output plays: it is no microphone.
        if (info && info->monitor_of_sink == PA_INVALID_INDEX && info->name)
            in->microphones.emplace_back(info->name);
    };
    if (!finish(pa_context_get_source_info_list(m_context, sourceInfo, &inputs)) || !inputs.done)
        return std::nullopt;
    for (const QByteArray& name : inputs.microphones) {
        if (name == inputs.defaultName)
            return name;
    }
    return inputs.microphones.empty() ? QByteArray() : inputs.microphones.front();
}

bool QEVPulseAudio::waitFor(const std::function<bool()>& done, int msec)
{
    struct Deadline {
        QEVPulseAudio* audio;
        bool passed = false;
    } deadline{this};
    const auto onTime = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto* d = static_cast<Deadline*>(data);
        d->passed = true;
        d->audio->wake();
    };
    pa_time_event* timer =
        m_context ? pa_context_rttime_new(m_context, pa_rtclock_now() + pa_usec_t(msec) * 1000,
                                          onTime, &deadline)
                  : nullptr;
    if (!timer)
        return done();
    while (!done() && !deadline.passed)
        pa_threaded_mainloop_wait(m_loop);
    pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
    return done();
}

bool QEVPulseAudio::finish(pa_operation* operation)
{
    if (!operation)
        return false;
    const bool ended =
        waitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!ended)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return ended;
}

void QEVPulseAudio::wake()
{
    pa_threaded_mainloop_signal(m_loop, 0);
}

pa_stream* QEVPulseAudio::newVoiceStream()
{
    const pa_sample_spec voice{PA_SAMPLE_S16LE, FLAudioConvert::kSampleRate, 1};
    return newStream("voice message", voice);
}

pa_stream* QEVPulseAudio::newStream(const char* name, const pa_sample_spec& format)
{
    return m_context ? pa_stream_new(m_context, name, &format, nullptr) : nullptr;
}

bool QEVPulseAudio::waitUntilReady(pa_stream* stream)
{
    waitFor([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    return pa_stream_get_state(stream) == PA_STREAM_READY;
}

void QEVPulseAudio::release(pa_stream*& stream)
{
    pa_operation* none = nullptr;
    release(stream, none);
}

void QEVPulseAudio::release(pa_stream*& stream, pa_operation*& pending)
{
    if (!stream)
        return;
    Lock lock(*this);
    if (pending) {
        pa_operation_cancel(pending);
        pa_operation_unref(pending);
        pending = nullptr;
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) == PA_STREAM_READY)
        pa_stream_disconnect(stream);
    else if (pa_stream_get_state(stream) == PA_STREAM_CREATING)
        pa_stream_set_state_callback(stream, &endOnceReady, nullptr);
    pa_stream_unref(stream);
    stream = nullptr;
}
