/*
 * Paints a fixed notice where a page would be and answers each load with a failure. Load failures
 * and script results are posted to the event loop, so a caller gets them after its own call has
 * returned.
 */
#include "ui/QEVUnavailableWebView.h"

#include "ui/QEVAppStyle.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

QString QEVUnavailableWebView::title()
{
    return QStringLiteral("无法显示网页");
}

QString QEVUnavailableWebView::reason()
{
    return QStringLiteral("这台设备缺少显示网页的组件");
}

void QEVUnavailableWebView::loadRequest(const QUrl& url)
{
    m_url = url;
    fail();
}

void QEVUnavailableWebView::loadHTMLString(const QString&)
{
    // HTML given as a string has no address, so currentURL() turns empty instead of keeping the
    // last one.
    m_url = QUrl();
    fail();
}

void QEVUnavailableWebView::reload()
{
    fail();
}

void QEVUnavailableWebView::evaluateJavaScript(const QString&, QObject* context,
                                               ScriptResult done)
{
    if (!done)
        return;
    // A guard that is null from the start looks like one whose object has died. hasContext tells
    // the two apart: without a context the callback still runs, with a destroyed one it does not.
    QPointer<QObject> guard = context;
    const bool hasContext = context != nullptr;
    QTimer::singleShot(0, this, [guard, hasContext, done = std::move(done)] {
        if (!hasContext || guard)
            done(QVariant());
    });
}

void QEVUnavailableWebView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QEVAppStyle::backgroundColor());
    QFont titleFont = font();
    titleFont.setPixelSize(17);
    QFont reasonFont = font();
    reasonFont.setPixelSize(14);
    const int titleHeight = QFontMetrics(titleFont).height();
    // The text hangs from a line a third of the way down: at height 600 the title ends at 200 and
    // the reason starts at 208.
    const int middle = height() / 3;
    painter.setPen(QColor(51, 51, 51));
    painter.setFont(titleFont);
    painter.drawText(QRect(0, middle - titleHeight, width(), titleHeight), Qt::AlignCenter,
                     title());
    painter.setPen(QEVAppStyle::sectionIndexColor());
    painter.setFont(reasonFont);
    painter.drawText(QRect(16, middle + 8, width() - 32, height() - middle - 8),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, reason());
}

void QEVUnavailableWebView::fail()
{
    QPointer<QEVUnavailableWebView> self = this;
    // Each call posts its own signal, so two quick loads report two failures.
    QTimer::singleShot(0, this, [self] {
        if (self)
            Q_EMIT self->didFailLoad(reason());
    });
}
