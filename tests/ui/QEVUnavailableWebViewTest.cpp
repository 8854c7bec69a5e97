// The page view of a client that cannot load its web engine: it says why, and loads end.
#include "ui/QEVUnavailableWebView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the work the view has put off, and the calls that work may post in turn. A fixed number of
// passes keeps the test from hanging if something keeps posting.
void runPostedWork()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(QEVUnavailableWebViewTest, EveryLoadFailsWithTheReasonAndScriptsGiveNothing)
{
    QEVUnavailableWebView view;
    QStringList failures;
    QObject::connect(&view, &QEVWebView::didFailLoad, &view,
                     [&failures](const QString& error) { failures << error; });
    const QUrl page(QStringLiteral("https://portal.falen.test/apps"));
    view.loadRequest(page);
    EXPECT_TRUE(failures.isEmpty()) << "the failure comes later, as a real load's would";
    runPostedWork();
    // Comparing the whole list also proves that one load reports one failure, not two.
    EXPECT_EQ(failures, QStringList{QEVUnavailableWebView::reason()});
    EXPECT_EQ(view.currentURL(), page);
    EXPECT_FALSE(view.isLoading());
    EXPECT_FALSE(view.canGoBack());
    view.reload();
    view.loadHTMLString(QStringLiteral("<p>hi</p>"));
    runPostedWork();
    // One failure from the first load, one from the reload and one from the HTML string.
    EXPECT_EQ(failures.size(), 3);

    int answers = 0;
    // Starts as a valid value, so the invalid result checked at the end must have come from the
    // callback.
    QVariant answer(42);
    view.evaluateJavaScript(QStringLiteral("document.title"), &view,
                            [&](const QVariant& result) {
                                ++answers;
                                answer = result;
                            });
    auto context = std::make_unique<QObject>();
    view.evaluateJavaScript(QStringLiteral("document.title"), context.get(),
                            [&](const QVariant&) { ++answers; });
    // The context dies before the posted answers run; if its callback still ran, the count would
    // be 2.
    context.reset();
    runPostedWork();
    EXPECT_EQ(answers, 1) << "a gone context hears nothing";
    EXPECT_FALSE(answer.isValid());
}

TEST(QEVUnavailableWebViewTest, SaysWhyWhereThePageWouldBe)
{
    QEVUnavailableWebView view;
    view.resize(375, 600);
    const QImage picture = view.grab().toImage();
    // A pixel near the corner stands for the background, so nothing may be drawn there.
    const QRgb background = picture.pixel(5, 5);
    // The title sits above the middle third's line, the reason below it: both draw ink.
    auto inkIn = [&](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < picture.width(); ++x)
                ink += picture.pixel(x, y) != background;
        }
        return ink;
    };
    // The page is 600 high, so the line of the middle third is at 200: the title is sought in rows
    // 170 to 199, the reason in rows 208 to 239.
    EXPECT_GT(inkIn(170, 200), 50);
    EXPECT_GT(inkIn(208, 240), 50);
}
