#pragma once

#include "ui/QEVWebView.h"

#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>

namespace falen::test {

//! What the script gives in the view's page; invalid when no answer came within `timeoutMs`.
inline QVariant evaluateInPage(QEVWebView* view, QObject* context, const QString& script,
                               int timeoutMs = 30000)
{
    QVariant result;
    bool done = false;
    view->evaluateJavaScript(script, context, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, timeoutMs));
    return result;
}

} // namespace falen::test
