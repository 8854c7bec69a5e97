#pragma once

#include <QString>

#include <functional>

class QEVWebView;
class QObject;
class QWidget;

//! The web engine's view as a library of its own (libfalen_webengine.so), loaded with the first
//! web page or the idle shell's start of the engine rather than with the client: the engine's
//! libraries are most of what a start would otherwise load and relocate, for a window that shows
//! no page yet. A program that links the library itself (the tests) finds it loaded already.
class QEVWebEngineModule {
public:
    QEVWebEngineModule() = delete;

    //! Loads the library; false (with the loader's reason) when it cannot. A load that failed
    //! is not tried again: its reason is logged once and given to every later caller.
    static bool load(QString* error = nullptr);
    static bool isLoaded();
    //! Loads the library on a worker thread, so that the main thread does not wait while it is
    //! read and relocated, then calls `then` on `context`'s thread unless `context` is gone.
    static void loadInBackground(QObject* context, std::function<void()> then);
    //! A new view on the engine; the library is loaded first. Without its library, a view that
    //! says the device cannot show web pages, and fails every load with that reason.
    static QEVWebView* createView(QWidget* parent);
    //! The engine's default profile, which starts the engine (the library is loaded first);
    //! nothing without the library.
    static void startEngine();
    //! The profile in use forgets its session; nothing when the library was never loaded, since
    //! then no page ever had a profile.
    static void endProfileSession();
};
