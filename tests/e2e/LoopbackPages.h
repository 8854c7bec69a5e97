#pragma once

#include "support/PageScript.h"
#include "support/WindowPointer.h"
#include "ui/LocalHttpServer.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebView.h"

#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QWebEngineView>

//! Pages of the test's own loopback server on the real engine: what they answer, what their
//! scripts say, and a finger's tap on one of their elements.
namespace falen::test::loopbackPages {

constexpr int kWaitMs = 30000;

inline LocalHttpServer::Answer html(const QString& head, const QString& body = QString())
{
    return {200,
            QStringLiteral("<!doctype html><html><head><meta charset='utf-8'>%1</head>"
                           "<body style='margin:0'>%2</body></html>")
                .arg(head, body)
                .toUtf8(),
            "text/html; charset=utf-8"};
}

inline QVariant evaluate(QEVWebView* view, QObject* context, const QString& script)
{
    return falen::test::evaluateInPage(view, context, script, kWaitMs);
}

//! Waits until the page's title is one of `titles`.
inline bool waitForTitle(QEVWebView* view, QObject* context, const QStringList& titles)
{
    return QTest::qWaitFor(
        [&] { return titles.contains(evaluate(view, context, QStringLiteral("document.title")).toString()); },
        kWaitMs);
}

//! The window point of the middle of the page's element with this id, once the page shows it.
inline QPoint elementPoint(QEVWebView* view, QObject* context, const QString& id)
{
    const QString script = QStringLiteral(
        "(function(){var e=document.getElementById('%1');if(!e)return null;"
        "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()");
    QVariantList centre;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            centre = evaluate(view, context, script.arg(id)).toList();
            return centre.size() == 2;
        },
        kWaitMs))
        << id.toStdString();
    QWidget* surface = qobject_cast<QEVWebEngineView*>(view)->engineView();
    return surface->mapTo(surface->window(),
                          QPoint(centre.value(0).toInt(), centre.value(1).toInt()));
}

//! A finger's tap on the middle of the page's element with this id, through the window.
inline void tapElement(QEVWebView* view, QObject* context, const QString& id)
{
    falen::test::WindowPointer(view).tap(elementPoint(view, context, id));
}

} // namespace falen::test::loopbackPages
