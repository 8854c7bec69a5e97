#pragma once

#include "ui/QEVWebView.h"

//! The web page view of a client that cannot show web pages (its engine library cannot be
//! loaded): it says so where the page would be, and every load fails with that reason, so the
//! screen around it stops waiting.
class QEVUnavailableWebView : public QEVWebView {
public:
    using QEVWebView::QEVWebView;

    //! What the view says, and the reason each load fails with.
    static QString title();
    static QString reason();

    void loadRequest(const QUrl& url) override;
    void loadHTMLString(const QString& html) override;
    void setOutsideContent(bool) override {}
    void reload() override;
    void stopLoading() override {}
    void goBack() override {}
    bool canGoBack() const override { return false; }
    bool isLoading() const override { return false; }
    QUrl currentURL() const override { return m_url; }
    //! No page runs scripts: `done` gets an invalid QVariant, later, unless `context` is gone.
    void evaluateJavaScript(const QString& script, QObject* context, ScriptResult done) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fail();

    QUrl m_url;
};
