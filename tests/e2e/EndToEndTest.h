#pragma once

#include "app/AppTestSupport.h"
#include "support/TestSupport.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"

#include <QStringList>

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

    //! Starts the service on the fixture at `fixturePath` with extra arguments and points the
    //! client configuration at it.
    void startServer(const QString& fixturePath = demoFixturePath(),
                     const QStringList& extraArgs = {})
    {
        m_server = std::make_unique<DevServer>(
            QStringList{QStringLiteral("--fixture"), fixturePath} + extraArgs);
        ASSERT_TRUE(m_server->isRunning()) << qPrintable(m_server->output());
        m_server->configureClient();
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
    //! A finger on the middle of a tab's share of the tab bar.
    void tapTab(int tab)
    {
        QEVTabBar* bar = shell()->tabBar();
        const int count = int(shell()->viewControllers().size());
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(bar->width() * (2 * tab + 1) / (2 * count), bar->height() / 2));
    }

    std::unique_ptr<DevServer> m_server;
};

} // namespace falen::test
