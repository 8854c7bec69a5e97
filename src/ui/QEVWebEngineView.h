#pragma once

#include "ui/QEVWebView.h"

#include <QEvent>
#include <QPointF>
#include <QUrl>

#include <functional>
#include <memory>

class QEventPoint;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

//! The web page view on Qt WebEngine. Pages have no context menu and no windows of their own: a
//! link the user opens in a new window is offered to this view as a tapped link. Only what the
//! parent's own tap on a link or a submit button she can see starts counts as tapped, to the
//! address that link or form had when her finger went down (QEVWebPressGate, told what lay
//! under each press by a script in a world of its own, which the page cannot reach); anything
//! else is the page's own, and its pop-ups are dropped. Navigations refused start no load.
//!
//! The page is touched as on a phone, with the mouse too: the engine hears each press as a
//! finger's, only once the page said what lies under it, so a drag scrolls the page, a long press
//! selects text and neither is a tap; a press that ends as no tap by the app's rule
//! (QEVTapRule) ends as no tap in the page as well. The view lives in a library of its own
//! (QEVWebEngineModule); its static functions belong to the client and work before that library
//! is loaded.
class QEVWebEngineView : public QEVWebView {
    Q_OBJECT
public:
    explicit QEVWebEngineView(QWidget* parent = nullptr);
    ~QEVWebEngineView() override;

    //! Before the application object exists: Chromium's sandbox off when the process runs as
    //! root (where it cannot start), pages drawn in software (no GPU process), as the views
    //! show them (see prepareEngine), no trial OpenGL context made for the engine's start,
    //! scroll bars that show only while a page scrolls, and the environment the engine's start
    //! would otherwise grow while other threads read it. Before any other thread runs.
    static void prepareProcess();
    //! Starts the web engine if it has not started: its library (QEVWebEngineModule), then its
    //! default profile. The first web view does it by itself; the shell does it when idle, so
    //! that the first page does not wait for it. Main thread, application object alive. The
    //! views draw their pages in software, like the rest of the window: nothing in the client
    //! starts OpenGL, whose software drivers alone would double the start's time and memory
    //! on a desktop without a graphics card, and the window is never made again (blank for a
    //! moment) to compose a page.
    static void prepareEngine();
    static bool isEnginePrepared();

    //! Names the folder that keeps the cookies, storage and cache of the pages made from now on;
    //! asked at every new page. An empty name keeps them in memory only.
    static void setProfileFolderProvider(std::function<QString()> provider);
    //! The folder the provider names now; empty when it keeps pages in memory or there is none.
    static QString profileFolder();
    //! At sign-out: the profile in use forgets what it holds in memory (session cookies, visited
    //! links; everything, when it keeps nothing on disk), goes with its last page, and the next
    //! page starts from the folder named then.
    static void endProfileSession();
    //! One line for the log from a page's console message: the page's address without the user's
    //! token, no control characters or line breaks, at most kConsoleLineLength characters.
    static QString consoleLogLine(const QString& source, int line, const QString& message);
    static constexpr int kConsoleLineLength = 240;

    void loadRequest(const QUrl& url) override;
    void loadHTMLString(const QString& html) override;
    void setOutsideContent(bool outside) override;
    //! Sub-resources refused so far because of their address.
    int refusedResourceCount() const;
    //! Loads again the address whose load failed last, when the last load failed; otherwise the
    //! page shown.
    void reload() override;
    void stopLoading() override;
    void goBack() override;
    bool canGoBack() const override;
    bool isLoading() const override { return m_loading; }
    QUrl currentURL() const override;
    //! Also while the engine keeps a page in its history, whatever its load did.
    bool hasShownPage() const override;
    void evaluateJavaScript(const QString& script, QObject* context, ScriptResult done) override;

    //! The engine's own view, for input in tests and screenshots.
    QWebEngineView* engineView() const { return m_view; }
    QWebEngineProfile* profile() const { return m_profile.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Press;

    //! A press, a move or a lift of the mouse or of a finger on the page's surface, taken from
    //! the engine and handed on as a finger's. True when the event is kept from the engine.
    bool followPress(QWidget* surface, QEvent* event);
    void pressBegan(QWidget* surface, const QEventPoint& point, quint64 timestamp);
    void pressMoved(const QEventPoint& point, quint64 timestamp);
    void pressEnded(const QEventPoint& point, quint64 timestamp, bool tapped);
    //! The page said what lies under press `number`: the engine hears of it from now on.
    void pressAnswered(quint64 number);
    //! Hands the finger's event to the engine now, or keeps it until the page answered.
    void touch(QEvent::Type type, const QEventPoint& point, quint64 timestamp);
    void sendTouch(QWidget* surface, QEvent::Type type, const QEventPoint& point,
                   quint64 timestamp);
    void loadingChanged(QWebEnginePage* page, const QWebEngineLoadingInfo& info);

    QWebEngineView* m_view;
    //! Outlives the page that uses it.
    std::shared_ptr<QWebEngineProfile> m_profile;
    //! Outlives the page that asks it.
    std::unique_ptr<QWebEngineUrlRequestInterceptor> m_interceptor;
    //! Goes before the view it shows in: a page being destroyed answers its pending scripts,
    //! which must find nobody left to call.
    std::unique_ptr<QWebEnginePage> m_page;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_loading = false;
    //! The press under way (or the last one, until the engine heard all of it).
    std::unique_ptr<Press> m_press;
    quint64 m_pressCount = 0;
    //! A finger's event on its way to the engine: not one to take.
    bool m_sendingTouch = false;
    //! The address whose main-frame load failed last, until a page loads.
    QUrl m_failedURL;
    //! The address the screen loaded last.
    QUrl m_ownerURL;
};
