// The one main of every test program: offscreen platform, a pinned CJK font and a temporary
// documents root for the whole run; in the widget programs, the guard of the quiet check.
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef FALEN_TEST_WIDGETS
#include "support/QuietCheck.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVWebEngineView.h"

#include <QApplication>
#include <QFont>
#include <QStyleHints>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    ::testing::InitGoogleTest(&argc, argv);
    QEVLog::install();
#ifdef FALEN_TEST_WIDGETS
    QEVWebEngineView::prepareProcess();
#endif
    TestApplication app(argc, argv);
#ifdef FALEN_TEST_WIDGETS
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 14));
    QEVAppStyle::installEmojiFallback();
    // Browser screens get the scripted page view; the few tests of the real engine ask for it.
    QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    // A steady caret: a focused field is still at rest.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    falen::test::QuietCheck::installGuard();
#endif
    QTemporaryDir documents;
    if (!documents.isValid())
        return 3;
    QEVEnvironment::setDocumentsRoot(documents.path());
    return RUN_ALL_TESTS();
}
