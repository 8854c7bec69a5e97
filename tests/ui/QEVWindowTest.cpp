// The window as the desktop's screen: its kept frame, and what follows its size.
#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "ui/QEVActionSheet.h"
#include "ui/QEVViewController.h"
#include "ui/QEVWindow.h"

#include <QPushButton>
#include <gtest/gtest.h>

TEST(QEVWindowTest, AKeptFrameIsReadBackWithinWhatTheDesktopShows)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct {
        const char* text;
        std::optional<QSize> size;
        std::optional<QPoint> position;
    } cases[] = {
        {"100,50,700,880", QSize(700, 880), QPoint(100, 50)},
        {" 2000 , 10 , 375 , 667 ", QSize(375, 667), QPoint(2000, 10)}, // the second screen
        {"100,50,200,100", QSize(320, 480), QPoint(100, 50)},             // never below the least
        {"-5000,50,700,880", QSize(700, 880), std::nullopt},              // no screen shows it
        {"1890,1060,700,880", QSize(700, 880), std::nullopt},             // only a corner shows
        {"100,50,0,880", std::nullopt, std::nullopt},
        {"100,50,700", std::nullopt, std::nullopt},
        {"a,b,c,d", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto frame = QEVWindow::frameFromText(QString::fromUtf8(c.text), screens);
        ASSERT_EQ(frame.has_value(), c.size.has_value()) << c.text;
        if (!frame)
            continue;
        EXPECT_EQ(frame->size, *c.size) << c.text;
        EXPECT_EQ(frame->position, c.position) << c.text;
    }
    EXPECT_EQ(QEVWindow::frameText(QPoint(-3, 40), QSize(700, 880)),
              QStringLiteral("-3,40,700,880"));
}

// What covers the window covers it at every size: the root, a presented screen and a sheet.
TEST(QEVWindowTest, WhatCoversTheWindowFollowsItsSize)
{
    falen::test::ManualAnimations animations;
    QEVWindow window;
    window.makeKeyAndVisible();
    auto* root = new QEVViewController();
    window.setRootViewController(root);
    auto* presented = new QEVViewController();
    root->presentViewController(presented, false);
    auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"), QString(),
                                     {QStringLiteral("拍照")});
    sheet->showInView(root);
    falen::test::ManualAnimations::runPending();

    window.resize(700, 880);
    EXPECT_EQ(root->geometry(), QRect(0, 0, 700, 880));
    EXPECT_EQ(presented->geometry(), QRect(0, 0, 700, 880));
    EXPECT_EQ(sheet->geometry(), QRect(0, 0, 700, 880));
    EXPECT_EQ(sheet->buttonAt(0)->width(), 700);
    // The sheet's two rows and the gap above "取消" stand on the window's new bottom.
    EXPECT_EQ(sheet->buttonAt(0)->mapTo(&window, QPoint(0, 0)).y() + 2 * 44 + 6, 880);
    falen::test::flushDeletes();
    falen::test::expectScreensAtRest();
}
