// What the web engine view writes into the log for a page's console message.
#include "ui/QEVWebEngineView.h"

#include <gtest/gtest.h>

TEST(QEVWebEngineViewTest, AConsoleMessageIsOneShortLineWithoutTheUsersToken)
{
    const QString page = QStringLiteral("http://portal.falen.test/apps/index/sid/c2VjcmV0dG9rZW4");
    struct Case {
        QString message;
        QString line;
    };
    const Case cases[] = {
        {QStringLiteral("ready"), QStringLiteral("http://portal.falen.test/apps/index/sid/***:7: ready")},
        // Line breaks and control characters would forge lines of their own, or hide text.
        {QStringLiteral("a\nb\r\nc\u2028d\te\u0007f\u202eg"),
         QStringLiteral("http://portal.falen.test/apps/index/sid/***:7: a b  c d e f g")},
        {QStringLiteral("at http://h/x/sid/c2VjcmV0?y=1"),
         QStringLiteral("http://portal.falen.test/apps/index/sid/***:7: at http://h/x/sid/***?y=1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QEVWebEngineView::consoleLogLine(page, 7, c.message), c.line);

    // A long message is cut, never inside a character made of two code units.
    const QString prefix = QEVWebEngineView::consoleLogLine(page, 7, QString());
    const QString filler(QEVWebEngineView::kConsoleLineLength - prefix.size() - 2, QLatin1Char('x'));
    const QString longLine =
        QEVWebEngineView::consoleLogLine(page, 7, filler + QStringLiteral("\U0001F600") + filler);
    EXPECT_EQ(longLine.size(), QEVWebEngineView::kConsoleLineLength - 1);
    EXPECT_TRUE(longLine.endsWith(QStringLiteral("x\u2026")));
    EXPECT_EQ(QEVWebEngineView::consoleLogLine(page, 7, QString(100000, QLatin1Char('y'))).size(),
              QEVWebEngineView::kConsoleLineLength);
}
