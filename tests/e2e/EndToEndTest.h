#pragma once

#include "app/AppTestSupport.h"
#include "connection/QEVConnectionTransport.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVButton.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>

namespace falen::test {

//! The client against its own local service, which outlives the client's teardown.
class EndToEndTest : public AppTest {
protected:
    void TearDown() override
    {
        AppTest::TearDown();
        m_server.reset();
    }

    //! The photo library holds one album, "相机胶卷", of one red square of 300 points: its path,
    //! empty when it could not be written.
    QString albumOfARedSquare()
    {
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(QColor(220, 40, 40));
        const QString file = m_root.path() + QStringLiteral("/red.png");
        if (!picture.save(file))
            return {};
        m_platform->photoLibrary->root = m_root.path();
        m_platform->photoLibrary->albumList = {{QStringLiteral("相机胶卷"), m_root.path(), {file}}};
        return file;
    }

    //! Starts the service on the fixture at `fixturePath` with extra arguments and points the
    //! client configuration at it.
    //! The start-up advert is switched off unless the test keeps it (`m_keepAdvert`): it would
    //! lie over whatever the test's finger goes to first.
    void startServer(const QString& fixturePath = demoFixturePath(),
                     const QStringList& extraArgs = {})
    {
        const QString fixture =
            m_keepAdvert ? fixturePath
                         : fixtureWithAdvertOff(m_root.path(),
                                                QStringLiteral("no-advert-")
                                                    + QFileInfo(fixturePath).fileName(),
                                                fixturePath);
        ASSERT_FALSE(fixture.isEmpty()) << qPrintable(fixturePath);
        m_server = std::make_unique<DevServer>(
            QStringList{QStringLiteral("--fixture"), fixture} + extraArgs);
        ASSERT_TRUE(m_server->isRunning()) << qPrintable(m_server->output());
        m_server->configureClient();
    }

    //! Waits until the service has read a request of `command` and left it unanswered, as it
    //! was started to, and the client has seen the service take what it wrote (as it has long
    //! before a wait for a reply runs out, which a test reaches by moving its clock at once);
    //! false when that does not happen within 30 s.
    bool unanswered(qint16 command) const
    {
        const QString code =
            QStringLiteral("0x%1").arg(quint16(command), 4, 16, QLatin1Char('0'));
        return QTest::qWaitFor(
            [&] {
                const QStringList lines = m_server->log().split(QLatin1Char('\n'));
                return std::any_of(lines.cbegin(), lines.cend(),
                                   [&](const QString& line) {
                                       return line.contains(code)
                                           && line.contains(QLatin1String("left unanswered"));
                                   })
                    && QEVMessageHandler::handler()->transport().isEverythingTakenForTesting();
            },
            30000);
    }
    //! The main shell, once signed in.
    QEVTabBarController* shell() const
    {
        return qobject_cast<QEVTabBarController*>(m_delegate->rootViewController());
    }
    //! The navigation stack of one tab of the main shell.
    QEVNavigationViewController* stackOf(int tab) const
    {
        return qobject_cast<QEVNavigationViewController*>(shell()->viewControllers().value(tab));
    }
    //! A finger's tap through the window, on the middle of `widget` unless `at` (in the widget's
    //! coordinates) says where; whatever lies on top there takes it. Rows that wait to tell a tap
    //! from a double tap report it after a moment.
    void tap(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        WindowPointer finger(widget);
        finger.tap(finger.pointOf(widget, at));
        m_timeline->advance(400);
        QCoreApplication::processEvents();
    }
    //! A finger's tap through the window on the middle of `widget`, with no time run on after
    //! it: a test still sees the wait the tap starts.
    static void tapWithoutWaiting(QWidget* widget) { WindowPointer(widget).tap(widget); }
    //! The button titled `title` of the menu a long press put up; null without one.
    static QEVButton* menuButton(const QString& title)
    {
        for (QEVButton* button : QEVMenuController::sharedMenuController()->itemButtons()) {
            if (button->text() == title)
                return button;
        }
        return nullptr;
    }
    //! A finger on the right (`right`) or left button of the navigation bar over `screen`, with
    //! no time run on after it.
    void tapBarButton(QEVViewController* screen, bool right = true)
    {
        ASSERT_NE(screen->navigationController(), nullptr);
        QEVNavigationBar* bar = screen->navigationController()->navigationBar();
        QWidget* button = right ? bar->rightWidget() : bar->leftWidget();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        tapWithoutWaiting(button);
    }
    //! A finger held still on `widget` (its middle unless `at` says where) past a long press's
    //! minimum, then lifted.
    void longPress(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        WindowPointer(widget).longPress(widget, at);
    }
    //! A finger drawn over `widget` from `from` to `to` (the widget's coordinates, taken before
    //! anything moves) and lifted.
    void drag(QWidget* widget, QPoint from, QPoint to)
    {
        WindowPointer finger(widget);
        finger.drag(finger.pointOf(widget, from), finger.pointOf(widget, to));
    }
    //! What the window shows, saved as `name` among the test screenshots.
    void saveScreenshot(const QString& name) const
    {
        QCoreApplication::processEvents();
        window()->grab().save(screenshotDirectory() + QLatin1Char('/') + name);
    }
    //! A finger on the middle of a tab's share of the tab bar.
    void tapTab(int tab)
    {
        QEVTabBar* bar = shell()->tabBar();
        const int count = int(shell()->viewControllers().size());
        WindowPointer(window()).tap(
            bar, QPoint(bar->width() * (2 * tab + 1) / (2 * count), bar->height() / 2));
    }

    bool m_keepAdvert = false;
    std::unique_ptr<DevServer> m_server;
};

} // namespace falen::test
