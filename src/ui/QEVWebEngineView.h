#pragma once

#include "ui/QEVWebView.h"

#include <memory>

class QWebEnginePage;
class QWebEngineUrlRequestInterceptor;
class QWebEngineView;

//! The web page view on Qt WebEngine. Pages have no context menu and no windows of their own: a
//! link that asks for a new window is offered to this view as a tapped link.
class QEVWebEngineView : public QEVWebView {
    Q_OBJECT
public:
    explicit QEVWebEngineView(QWidget* parent = nullptr);
    ~QEVWebEngineView() override;

    //! Before the application object exists: contexts shared as WebEngine needs them, and
    //! Chromium's sandbox off when the process runs as root (where it cannot start).
    static void prepareProcess();

    void loadRequest(const QUrl& url) override;
    void loadHTMLString(const QString& html) override;
    void setOutsideContent(bool outside) override;
    //! Sub-resources refused so far because of their address (outside content only).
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

private:
    QWebEngineView* m_view;
    //! Outlives the page that asks it.
    std::unique_ptr<QWebEngineUrlRequestInterceptor> m_interceptor;
    //! Goes before the view it shows in: a page being destroyed answers its pending scripts,
    //! which must find nobody left to call.
    std::unique_ptr<QWebEnginePage> m_page;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_loading = false;
};
