#pragma once

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>

class QEVWebLoadFailedView;

//! How a navigation came about, as the pages' load decisions tell them apart. A link or a form
//! counts only when the parent's own tap on it started the navigation (QEVWebPressGate): what a
//! page's script starts is Other, whatever it imitates.
enum class QEVWebNavigationType { LinkClicked, FormSubmitted, BackForward, Other };

//! One navigation the view is about to start.
struct QEVWebNavigation {
    QUrl url;
    QEVWebNavigationType type = QEVWebNavigationType::Other;
    //! False for a navigation inside a frame of the page.
    bool isMainFrame = true;
    //! The screen's own load or reload, not one the page started.
    bool byOwner = false;
    //! For the parent's own navigation: the address of the page her tap was on. What belongs to
    //! the service's own pages (a partner launch, a photo question, a payment) is theirs only.
    QUrl source = QUrl();
    //! A server's answer sent a navigation that the screen or the parent's tap started here.
    bool followsAsked = false;
};

//! A web page view: loads addresses, keeps history and runs the page's scripts. Every navigation
//! passes decideNavigation() before it starts. Scripts run asynchronously; a script that throws
//! or returns nothing a page can hand back gives an invalid QVariant. A page that fails to load
//! is covered by a note in the client's words until the next load starts.
class QEVWebView : public QWidget {
    Q_OBJECT
public:
    using Decider = std::function<bool(const QEVWebNavigation& navigation)>;
    using ScriptResult = std::function<void(const QVariant& result)>;
    using Factory = std::function<QEVWebView*(QWidget* parent)>;

    //! The address a page requests from a hidden frame when its load event fires; it never loads.
    static constexpr char kCompleteRPCURL[] = "webviewprogress:///complete";

    explicit QEVWebView(QWidget* parent = nullptr);
    ~QEVWebView() override;

    virtual void loadRequest(const QUrl& url) = 0;
    //! Shows an HTML document given as text, with no base address.
    virtual void loadHTMLString(const QString& html) = 0;
    //! For pages from outside (a partner's HTML): scripts off, no local files or bundled
    //! resources, only http(s) and inline content loaded. Set before the first load.
    virtual void setOutsideContent(bool outside) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    virtual void goBack() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool isLoading() const = 0;
    //! The address of the page the view shows (or is loading), empty before the first load.
    virtual QUrl currentURL() const = 0;
    //! Runs the script in the page and hands its result to `done` on the main thread, unless
    //! `context` is gone by then.
    virtual void evaluateJavaScript(const QString& script, QObject* context, ScriptResult done) = 0;

    //! The load decision of the view's owner (none set: every loadable address is allowed).
    void setDecider(Decider decider) { m_decider = std::move(decider); }
    //! Whether the navigation may start: an address that is not loadable, or a bundled page the
    //! screen did not load itself, is refused before the decider sees it (and when the parent
    //! tapped it, linkRefused tells so); the completion address goes to the decider and is never
    //! loaded.
    bool decideNavigation(const QEVWebNavigation& navigation);
    //! The one-line note a screen shows for linkRefused.
    static QString linkRefusedNote() { return QStringLiteral("此链接无法在这里打开"); }
    //! Whether the parent's own tap started the navigation (a link or a form's submit button).
    static bool isParentsOwn(const QEVWebNavigation& navigation);
    //! Whether the screen or the parent asked for the navigation of the main frame: the screen's
    //! load, the parent's tap, or where a server's answer sent one of them.
    static bool isAsked(const QEVWebNavigation& navigation);

    //! Whether a page (or the note of one that failed) has shown since the view was made.
    virtual bool hasShownPage() const { return m_shownPage; }

    //! Addresses a page may load at all: http and https with a host, about:blank, the bundled
    //! pages (qrc) and the completion address (which is caught before it loads). Anything else
    //! would be handed to another program of the desktop.
    static bool isLoadableAddress(const QUrl& url);
    //! A page bundled with the client (qrc). Only the screen that shows one loads it: a page from
    //! the network never navigates to it, frames it or reads it.
    static bool isBundledAddress(const QUrl& url);
    static bool isCompleteRPCURL(const QUrl& url);

    //! The view the browser screens make: Qt WebEngine unless a factory was installed.
    static QEVWebView* create(QWidget* parent);
    //! Installs the factory create() uses (empty: back to Qt WebEngine); tests install the
    //! scripted view.
    static void setFactory(Factory factory);
    //! Starts the engine of the views create() makes ahead of the first page, if it has not
    //! started (nothing while a factory is installed): its library is loaded on a worker thread,
    //! then the engine starts on the main thread.
    static void prepareEngine();

    //! The note over a page that failed to load; hidden while none failed.
    QEVWebLoadFailedView* loadFailedView() const { return m_loadFailedView; }

Q_SIGNALS:
    //! A page (or frame) load started, finished or failed. A navigation that was refused starts
    //! nothing; a load stopped or replaced by another before it showed ends with didStopLoad, and
    //! the page shown stays.
    void didStartLoad();
    void didFinishLoad();
    void didFailLoad(const QString& error);
    void didStopLoad();
    //! A navigation the parent asked for cannot be opened here: her tap on a link (or a form's
    //! button) to such an address, or a server's answer that sends what she or the screen asked
    //! for somewhere refused. The page she was on stays.
    void linkRefused(const QUrl& url);
    void titleChanged(const QString& title);

protected:
    void resizeEvent(QResizeEvent* event) override;
    //! Whether what the screen asked for, or where a server sent it, was refused since a load
    //! last ended; asking forgets it. A load that ends so with no page shown failed.
    bool takeRefusedAsked() { return std::exchange(m_refusedAsked, false); }
    //! The engine itself refused where a server's answer sent the navigation under way (an
    //! address of another program, or a file); `asked` whether the screen or the parent
    //! started it.
    void redirectRefused(const QUrl& url, bool asked);
    //! The load asked for ends as failed because of its address, not of the network: the note
    //! over the page says so.
    void failForAddress();

private:
    //! A navigation of the main frame or of a frame that did not start.
    void refused(const QEVWebNavigation& navigation, bool unloadable);

    Decider m_decider;
    QEVWebLoadFailedView* m_loadFailedView;
    bool m_shownPage = false;
    bool m_refusedAsked = false;
    //! The failure being told is the address's (failForAddress).
    bool m_failsForAddress = false;
};
