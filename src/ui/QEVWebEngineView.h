#pragma once

#include "ui/QEVWebView.h"

#include <QDeadlineTimer>

#include <functional>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

//! The web page view on Qt WebEngine. Pages have no context menu and no windows of their own: a
//! link the user opens in a new window is offered to this view as a tapped link. Only what the
//! user's own press, tap or key in the page starts counts as a tapped link; a script's navigation
//! is the page's own, and its pop-ups are dropped. The view lives in a library of its own
//! (QEVWebEngineModule); its static functions belong to the client and work before that library
//! is loaded.
class QEVWebEngineView : public QEVWebView {
    Q_OBJECT
public:
    explicit QEVWebEngineView(QWidget* parent = nullptr);
    ~QEVWebEngineView() override;

    //! Before the application object exists: Chromium's sandbox off when the process runs as
    //! root (where it cannot start), pages drawn in software (no GPU process), as the views
    //! show them (see prepareEngine), and no trial OpenGL context made for the engine's start.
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
    //! How long the user's press, tap or key lets the page start one tapped link, as long as the
    //! engine's own user activation lasts.
    static constexpr int kUserActivationMs = 5000;

    void loadRequest(const QUrl& url) override;
    void loadHTMLString(const QString& html) override;
    void setOutsideContent(bool outside) override;
    //! Sub-resources refused so far because of their address.
    int refusedResourceCount() const;
    void reload() override;
    void stopLoading() override;
    void goBack() override;
    bool canGoBack() const override;
    bool isLoading() const override { return m_loading; }
    QUrl currentURL() const override;
    void evaluateJavaScript(const QString& script, QObject* context, ScriptResult done) override;

    //! The engine's own view, for input in tests and screenshots.
    QWebEngineView* engineView() const { return m_view; }
    QWebEngineProfile* profile() const { return m_profile.get(); }

    //! Whether the user pressed, tapped or typed in the page within kUserActivationMs; asking
    //! uses it up, so one press starts one tapped link at most.
    bool takeUserActivation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    //! Until when the user's last press, tap or key counts; expired when there is none.
    QDeadlineTimer m_userActivation;
};
