/*
 * Stands in for a real web view by keeping a history, a count of running loads and a table of
 * scripted pages. Page loads, link taps and frame loads go through navigate, which asks for a
 * decision, records it and, if allowed, starts a load. That load runs until finishLoad, failLoad
 * or stopLoading ends it. Scripts are answered from the page at the current history position.
 */
#include "ui/QEVScriptedWebView.h"

#include <QPointer>
#include <QTimer>

QEVScriptedWebView::QEVScriptedWebView(QWidget* parent)
    : QEVWebView(parent)
{
}

QEVScriptedWebView::~QEVScriptedWebView() = default;

QUrl QEVScriptedWebView::pageKey(const QUrl& url)
{
    // Addresses that differ only in their fragment share one page, for lookups and for the
    // completion script alike.
    return url.adjusted(QUrl::RemoveFragment);
}

void QEVScriptedWebView::setPage(const QUrl& url, const Page& page)
{
    m_pages.insert(pageKey(url), page);
}

void QEVScriptedWebView::setScriptResult(const QString& script, const QVariant& result)
{
    m_scriptResults.insert(script, result);
}

bool QEVScriptedWebView::decide(const QEVWebNavigation& navigation)
{
    const bool allowed = decideNavigation(navigation);
    decisions.append({navigation, allowed});
    return allowed;
}

bool QEVScriptedWebView::navigate(const QEVWebNavigation& navigation, bool pushHistory)
{
    QPointer<QEVScriptedWebView> self = this;
    const bool allowed = decide(navigation);
    if (!self || !allowed)
        return false;
    // Frame loads and reloads count as running but leave the history alone. A new page drops the
    // forward entries: with A, B, C and the index at A, loading D leaves A, D.
    if (navigation.isMainFrame && pushHistory) {
        m_history = m_history.mid(0, m_index + 1);
        m_history.append(navigation.url);
        m_index = int(m_history.size()) - 1;
    }
    // Counted before the signal, so a listener already sees isLoading() as true.
    ++m_running;
    Q_EMIT didStartLoad();
    return true;
}

void QEVScriptedWebView::loadRequest(const QUrl& url)
{
    requestedLoads.append(url);
    navigate({url, QEVWebNavigationType::Other, true, true}, true);
}

void QEVScriptedWebView::loadHTMLString(const QString& html)
{
    loadedHTML.append(html);
}

void QEVScriptedWebView::reload()
{
    ++reloadCount;
    if (m_index >= 0)
        navigate({m_history.at(m_index), QEVWebNavigationType::Other, true, true}, false);
}

void QEVScriptedWebView::stopLoading()
{
    ++stopCount;
    // Drops all running loads without a signal; a finishLoad after this returns false.
    m_running = 0;
}

void QEVScriptedWebView::goBack()
{
    if (!canGoBack())
        return;
    const QUrl previous = m_history.at(m_index - 1);
    QPointer<QEVScriptedWebView> self = this;
    const bool allowed = decide({previous, QEVWebNavigationType::BackForward, true});
    if (!self || !allowed)
        return;
    // The index moves only once the step is allowed; a refusal keeps the current page.
    --m_index;
    ++m_running;
    Q_EMIT didStartLoad();
}

QUrl QEVScriptedWebView::currentURL() const
{
    return m_index >= 0 ? m_history.at(m_index) : QUrl();
}

bool QEVScriptedWebView::tapLink(const QUrl& url)
{
    return navigate({url, QEVWebNavigationType::LinkClicked, true, false, currentURL()}, true);
}

bool QEVScriptedWebView::loadFrame(const QUrl& url)
{
    return navigate({url, QEVWebNavigationType::Other, false}, false);
}

bool QEVScriptedWebView::finishLoad()
{
    if (m_running <= 0)
        return false;
    // Counted down first, so a listener to the last load's end sees isLoading() as false.
    --m_running;
    Q_EMIT didFinishLoad();
    return true;
}

bool QEVScriptedWebView::failLoad(const QString& error)
{
    if (m_running <= 0)
        return false;
    --m_running;
    Q_EMIT didFailLoad(error);
    return true;
}

bool QEVScriptedWebView::fireLoadEvent()
{
    if (!m_completionInjected.contains(pageKey(currentURL())))
        return false;
    // The request goes through the usual decision, but the result is true even when that refuses
    // it.
    loadFrame(QUrl(QString::fromLatin1(kCompleteRPCURL)));
    return true;
}

QVariant QEVScriptedWebView::answer(const QString& script)
{
    // Fixed results win over the page's own, even an invalid one, hence contains() and not a test
    // of the value.
    if (m_scriptResults.contains(script))
        return m_scriptResults.value(script);
    const QUrl key = pageKey(currentURL());
    // An address without a scripted page gets a default one: empty title, ready state "complete",
    // no share functions.
    const Page page = m_pages.value(key);
    if (script == QLatin1String("document.readyState"))
        return page.readyState;
    if (script == QLatin1String("document.title"))
        return page.title;
    if (script == QLatin1String("getShareToWeChat()"))
        return page.shareToWeChat;
    if (script == QLatin1String("getShareInfo();"))
        return page.shareInfo;
    // Any script that mentions the completion address counts as the completion script; each page
    // is noted once.
    if (script.contains(QLatin1String(kCompleteRPCURL)) && !m_completionInjected.contains(key))
        m_completionInjected.append(key);
    return QVariant();
}

void QEVScriptedWebView::evaluateJavaScript(const QString& script, QObject* context,
                                            ScriptResult done)
{
    evaluatedScripts.append(script);
    // Worked out now, from the page shown now; handed back later, as a page does.
    const QVariant result = answer(script);
    // The callback is dropped if the context is null or gone by then, or if the view itself is
    // destroyed first.
    QPointer<QObject> receiver = context;
    QTimer::singleShot(0, this, [receiver, done = std::move(done), result] {
        if (receiver && done)
            done(result);
    });
}
