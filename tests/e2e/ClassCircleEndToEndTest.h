#pragma once

#include "EndToEndTest.h"
#include "FeedRows.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVForumTopic.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "ui/QEVActionSheet.h"

#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

namespace falen::test {

//! The demo school's people and places the class-circle tests meet: what a wait for the
//! service may take, the class tab, the signed-in parent, her neighbour and their class board.
namespace classCircle {
constexpr int kWaitMs = 30000;
constexpr int kClassTab = 1;
constexpr int kMeTab = 4;
constexpr qint64 kMe = 3001;
constexpr qint64 kNeighbour = 3002;
constexpr qint64 kBoard = 101;
} // namespace classCircle

//! The class circle of the running client: the service on a fixture of the demo school (its
//! advert off), a parent signed in on the sign-in screen, the feed on the class tab, and the
//! neighbour's own connection to the service. Sheets left open go with the test.
class ClassCircleEndToEndTest : public EndToEndTest {
protected:
    void TearDown() override
    {
        for (QEVActionSheet* sheet : QEVActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        EndToEndTest::TearDown();
    }
    //! The service on the fixture `base` changed by `edit`, written as `name`.
    void startServerOn(const QString& name, const std::function<void(QJsonObject&)>& edit = {},
                       const QString& base = demoFixturePath(),
                       const QStringList& extraArgs = {})
    {
        EndToEndTest::startServer(fixtureWithoutAdvert(m_root.path(), name, edit, base),
                                  extraArgs);
    }
    //! The client launched and the parent signed in on the sign-in screen; true once the main
    //! shell shows.
    bool signInAs(const QString& phone, const QString& password)
    {
        launch();
        return signInOnLoginScreen(phone, password, classCircle::kWaitMs);
    }
    QEVNavigationViewController* classStack() const { return stackOf(classCircle::kClassTab); }
    //! The screen on top of the class tab when it is a `Screen`, else null.
    template <typename Screen>
    Screen* top() const
    {
        QEVNavigationViewController* stack = classStack();
        return stack ? qobject_cast<Screen*>(stack->topViewController()) : nullptr;
    }
    void tapClassTab()
    {
        tapTab(classCircle::kClassTab);
        QCoreApplication::processEvents();
    }
    //! The feed on the class tab once `shows` finds what it waits for in the feed's topics
    //! (right away without it); null when that never comes.
    QEVTopicListViewController* openFeed(const std::function<bool(QEVTopicModel*)>& shows = {})
    {
        tapClassTab();
        auto* feed = top<QEVTopicListViewController>();
        if (!feed || !shows)
            return feed;
        return QTest::qWaitFor([&] { return shows(feed->topicModel()); }, classCircle::kWaitMs)
                   ? feed
                   : nullptr;
    }
    //! The topic of the list with that text; null when it holds none.
    static std::shared_ptr<QEVForumTopic> topicIn(QEVTopicModel* model, const QString& text)
    {
        for (const auto& topic : model->topicArray()) {
            if (topic && topic->content() == text)
                return topic;
        }
        return nullptr;
    }
    static QEVActionSheet* shownSheet()
    {
        const auto sheets = QEVActionSheet::visibleSheets();
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    //! The neighbour signed in on a connection of their own.
    std::unique_ptr<devserver::test::RawClient> neighbour() const
    {
        return devserver::test::signedInClient(m_server->tcpPort(), classCircle::kNeighbour,
                                               QStringLiteral("parent3002"));
    }
};

} // namespace falen::test
