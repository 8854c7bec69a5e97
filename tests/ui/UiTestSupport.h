#pragma once

#include "foundation/QEVTextMeasurer.h"
#include "support/QuietCheck.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace falen::test {

//! Where screenshots of the tests go: "<build>/screenshots".
inline QString screenshotDirectory()
{
    const QString dir = QStringLiteral(FALEN_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

//! The file `name` among the screenshots.
inline QString screenshotPath(const QString& name)
{
    return screenshotDirectory() + QLatin1Char('/') + name;
}

//! The image as the bytes of a PNG file, as a server would send a picture.
inline QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}


//! Animations end at once and delayed steps wait for runPending(), for one test's lifetime.
struct ManualAnimations {
    ManualAnimations() { QEVAnimator::setManualForTesting(true); }
    ~ManualAnimations() { QEVAnimator::setManualForTesting(false); }
    static int runPending() { return QEVAnimator::runPendingForTesting(); }
};

//! Runs the deletions queued with deleteLater.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

//! Text typed through an input method, as Chinese is typed (QTest's key clicks know ASCII only).
inline void typeText(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

//! The text of the progress overlay last shown on the screen while it is still shown, else "".
inline QString shownNote(QWidget* screen)
{
    QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
    return hud && hud->isVisible() ? hud->text() : QString();
}

//! A finger drag on `widget` from `from` to `to` (widget coordinates) in `steps` moves.
inline void drag(QWidget* widget, QPoint from, QPoint to, int steps = 6)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

//! A drag that is not released yet.
inline void dragWithoutRelease(QWidget* widget, QPoint from, QPoint to, int steps = 6)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
}

//! Ten points a character, 17 a line; lines break at the width only.
class TenPointMeasurer final : public QEVTextMeasurer {
public:
    QSizeF boundingSize(const QString& text, const QFont&, const QSizeF& max) const override
    {
        const int perLine = qMax(1, int(max.width() / 10));
        const int lines = qMax(1, (int(text.size()) + perLine - 1) / perLine);
        return QSizeF(qMin<qreal>(text.size() * 10, perLine * 10), lines * 17);
    }
    qreal lineHeight(const QFont&) const override { return 17; }
};

//! A point of `label` (its own coordinates) on the link `link`, or (-1, -1) when none shows.
inline QPoint pointOfLink(const QEVMessageLable* label, const QString& link)
{
    for (int y = 2; y < label->height(); y += 3) {
        for (int x = 1; x < label->width(); x += 2) {
            if (label->linkAt(QPointF(x, y)) == link)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

//! Every scripted page still loading in the shown windows arrives, as a real page does in the
//! end: a screen waiting for its page spins its wait until then.
inline void finishScriptedPageLoads()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QEVScriptedWebView* page : window->findChildren<QEVScriptedWebView*>()) {
            for (int guard = 0; page->isLoading() && guard < 16; ++guard)
                page->finishLoad();
        }
    }
    QCoreApplication::processEvents();
}

//! A shown key window for overlays, with animations under the test's control.
class KeyWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QEVWindow>();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // What the test leaves on screen rests before it goes.
        expectScreensAtRestUnlessExempt();
        window.reset();
        flushDeletes();
    }
    ManualAnimations manual;
    std::unique_ptr<QEVWindow> window;
};

} // namespace falen::test
