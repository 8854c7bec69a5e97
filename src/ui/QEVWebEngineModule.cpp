#include "ui/QEVWebEngineModule.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVUserToken.h"
#include "ui/QEVLibraryModule.h"
#include "ui/QEVUnavailableWebView.h"
#include "ui/QEVWebEngineView.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QSurfaceFormat>
#include <QThreadPool>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

// Qt GUI's context that every new OpenGL context shares with (exported, not in its public
// headers). The web engine needs one before it starts.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

// What the library offers (defined in QEVWebEngineView.cpp).
using CreateView = QEVWebView* (*)(QWidget*);
using Call = void (*)();

struct Entries {
    CreateView createView = nullptr;
    Call startEngine = nullptr;
    Call endProfileSession = nullptr;
};

Entries& entries()
{
    static Entries e;
    return e;
}

// Set once entries() holds the library's entry points.
std::atomic<bool>& loaded()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// Made by prepareEngine when nobody else made one; gone with the application object.
std::unique_ptr<QOpenGLContext>& engineContext()
{
    static std::unique_ptr<QOpenGLContext> context;
    return context;
}

void deleteEngineContext()
{
    if (engineContext() && qt_gl_global_share_context() == engineContext().get())
        qt_gl_set_global_share_context(nullptr);
    engineContext().reset();
}

bool& enginePrepared()
{
    static bool prepared = false;
    return prepared;
}

std::function<QString()>& folderProvider()
{
    static std::function<QString()> provider;
    return provider;
}

// Why the library could not be loaded, once it was tried and failed: it is not tried again.
std::optional<QString>& loadFailure()
{
    static std::optional<QString> failure;
    return failure;
}

} // namespace

bool QEVWebEngineModule::load(QString* error)
{
    // The main thread and a background load may ask at once; the second waits for the first.
    static std::mutex loading;
    const std::lock_guard<std::mutex> lock(loading);
    if (isLoaded())
        return true;
    if (loadFailure()) {
        if (error)
            *error = *loadFailure();
        return false;
    }
    Entries found;
    QString reason;
    if (!QEVLibraryModule::load(QStringLiteral("libfalen_webengine.so"),
                                QStringLiteral(FALEN_WEBENGINE_LIBRARY),
                                {{"falenWebEngineCreateView", QEVLibraryModule::slot(found.createView)},
                                 {"falenWebEngineStart", QEVLibraryModule::slot(found.startEngine)},
                                 {"falenWebEngineEndProfileSession",
                                  QEVLibraryModule::slot(found.endProfileSession)}},
                                &reason)) {
        qCWarning(lcFalen) << "the web engine library cannot be loaded; pages say so:" << reason;
        loadFailure() = reason;
        if (error)
            *error = reason;
        return false;
    }
    entries() = found;
    loaded().store(true, std::memory_order_release);
    qCInfo(lcFalen) << "web engine library loaded";
    return true;
}

bool QEVWebEngineModule::isLoaded()
{
    return loaded().load(std::memory_order_acquire);
}

void QEVWebEngineModule::loadInBackground(QObject* context, std::function<void()> then)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, then = std::move(then)]() mutable {
        load();
        if (guard)
            QMetaObject::invokeMethod(guard.data(), std::move(then), Qt::QueuedConnection);
    });
}

QEVWebView* QEVWebEngineModule::createView(QWidget* parent)
{
    // The engine starts, its library loaded, before its first view.
    QEVWebEngineView::prepareEngine();
    if (!isLoaded())
        return new QEVUnavailableWebView(parent);
    return entries().createView(parent);
}

void QEVWebEngineModule::startEngine()
{
    if (load())
        entries().startEngine();
}

void QEVWebEngineModule::endProfileSession()
{
    if (isLoaded())
        entries().endProfileSession();
}

// The parts of the engine's view the client uses before its library is loaded, or without it.

void QEVWebEngineView::prepareProcess()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const auto add = [&flags](const QByteArray& flag) {
        if (!flags.contains(flag))
            flags = flags.isEmpty() ? flag : flags + ' ' + flag;
    };
    add(QByteArrayLiteral("--disable-gpu"));
    if (geteuid() == 0)
        add(QByteArrayLiteral("--no-sandbox"));
    // Pages show no scroll bar at rest, as on the phone: a thin one only while they scroll.
    // The engine reads one list of features; one given already is joined.
    const QByteArray features = QByteArrayLiteral("--enable-features=");
    const QByteArray overlay = QByteArrayLiteral("OverlayScrollbar");
    if (const qsizetype at = flags.indexOf(features); at >= 0) {
        if (!flags.contains(overlay))
            flags.insert(at + features.size(), overlay + ',');
    } else {
        add(features + overlay);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // As the engine starts it asks the toolkit whether OpenGL may be used from several threads.
    // On X11 the toolkit finds out by loading the system's OpenGL driver (on a desktop without
    // a graphics card, Mesa's software one with LLVM) and making a trial context: some 140 ms
    // of the engine's start on the main thread and tens of megabytes, for a context nobody
    // uses. With OpenGL off in the engine the answer only chooses whether its software
    // compositor gets a thread of its own, which it gets when the trial is skipped.
    if (!qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK"))
        qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
    // As it starts the engine sets one variable of the environment for the OpenGL driver, while
    // this process's other threads (the sound server's, the network's, the store's) may be
    // reading the environment. A variable added then can move the whole table out from under a
    // reader, which crashes. Set now, before any other thread runs, with the value the engine
    // gives it, its own write only replaces the value.
    if (!qEnvironmentVariableIsSet("force_s3tc_enable"))
        qputenv("force_s3tc_enable", "true");
}

bool QEVWebEngineView::isEnginePrepared()
{
    return enginePrepared();
}

void QEVWebEngineView::prepareEngine()
{
    if (std::exchange(enginePrepared(), true))
        return;
    // The engine reads the format of the process's shared OpenGL context as it starts and
    // cannot start without one. Its pages are drawn in software, so it gets a context that is
    // never made: making one would start OpenGL, for nothing.
    if (!qt_gl_global_share_context()) {
        engineContext() = std::make_unique<QOpenGLContext>();
        engineContext()->setFormat(QSurfaceFormat::defaultFormat());
        qt_gl_set_global_share_context(engineContext().get());
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qAddPostRoutine(deleteEngineContext);
    }
    // The start waits on this thread until the engine's first helper process, the one its
    // renderers are forked from, has loaded the engine's libraries and answers: a few hundred
    // milliseconds that the engine's interface offers no way to spend elsewhere. Only without
    // the sandbox could that helper be left out, and then each page's renderer is forked from
    // this large process instead, which costs the window more on every page than this once.
    QEVWebEngineModule::startEngine();
}

void QEVWebEngineView::setProfileFolderProvider(std::function<QString()> provider)
{
    folderProvider() = std::move(provider);
}

QString QEVWebEngineView::profileFolder()
{
    return folderProvider() ? folderProvider()() : QString();
}

void QEVWebEngineView::endProfileSession()
{
    QEVWebEngineModule::endProfileSession();
}

QString QEVWebEngineView::consoleLogLine(const QString& source, int line,
                                         const QString& message)
{
    QString text = QEVUserToken::redacted(source) + QLatin1Char(':') + QString::number(line)
                   + QStringLiteral(": ") + QEVUserToken::redacted(message);
    for (QChar& c : text) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    if (text.size() <= kConsoleLineLength)
        return text;
    qsizetype cut = kConsoleLineLength - 1;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
