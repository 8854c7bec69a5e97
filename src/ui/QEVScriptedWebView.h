#pragma once

#include "ui/QEVWebView.h"

#include <QHash>
#include <QList>
#include <QStringList>

//! A web view for tests that plays the page's part from a script: each address shows a scripted
//! page (title, ready state, what its share functions return), loads start when asked and end
//! when the test says, and script results arrive asynchronously as they do from a real page.
class QEVScriptedWebView : public QEVWebView {
    Q_OBJECT
public:
    struct Page {
        QString title;
        QString readyState = QStringLiteral("complete");
        //! What "getShareToWeChat()" returns; invalid: the page has no such function.
        QVariant shareToWeChat;
        //! What "getShareInfo();" returns; invalid: the page has no such function.
        QVariant shareInfo;
    };

    explicit QEVScriptedWebView(QWidget* parent = nullptr);
    ~QEVScriptedWebView() override;

    //! The page an address shows (its fragment aside); other addresses show an empty page.
    void setPage(const QUrl& url, const Page& page);
    //! A fixed result for one script text, on every page.
    void setScriptResult(const QString& script, const QVariant& result);

    void loadRequest(const QUrl& url) override;
    //! Recorded; the document counts as one load that starts at once.
    void loadHTMLString(const QString& html) override;
    void setOutsideContent(bool outside) override { outsideContent = outside; }
    void reload() override;
    void stopLoading() override;
    void goBack() override;
    bool canGoBack() const override { return m_index > 0; }
    bool isLoading() const override { return m_running > 0; }
    QUrl currentURL() const override;
    void evaluateJavaScript(const QString& script, QObject* context, ScriptResult done) override;

    // The page's side. Each returns whether the navigation was allowed.
    //! The user taps a link to url on the page shown, in the main frame.
    bool tapLink(const QUrl& url);
    //! A frame of the page starts loading url.
    bool loadFrame(const QUrl& url);
    //! The oldest running load (page or frame) finishes or fails; false when none runs.
    bool finishLoad();
    bool failLoad(const QString& error = QStringLiteral("failed"));
    //! The page's load event: a page that was given the completion script requests the
    //! completion address from a hidden frame. False when no completion script was given.
    bool fireLoadEvent();

    // What the view was asked to do.
    QList<QUrl> requestedLoads;
    QStringList evaluatedScripts;
    QStringList loadedHTML;
    bool outsideContent = false;
    int reloadCount = 0;
    int stopCount = 0;
    //! Every navigation put to the decision, with its answer.
    QList<QPair<QEVWebNavigation, bool>> decisions;

    const QList<QUrl>& history() const { return m_history; }

private:
    bool navigate(const QEVWebNavigation& navigation, bool pushHistory);
    bool decide(const QEVWebNavigation& navigation);
    QVariant answer(const QString& script);
    static QUrl pageKey(const QUrl& url);

    QHash<QUrl, Page> m_pages;
    QHash<QString, QVariant> m_scriptResults;
    //! Pages that were given the completion script.
    QList<QUrl> m_completionInjected;
    QList<QUrl> m_history;
    int m_index = -1;
    int m_running = 0;
};
