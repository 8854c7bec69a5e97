#include "foundation/QEVNotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(QEVNotificationCenterTest, DeliversByNameInOrderWithPayload)
{
    QEVNotificationCenter::resetForTesting();
    auto* center = QEVNotificationCenter::defaultCenter();
    QObject owner;
    QStringList seen;
    center->observe(QEVNotifyMessageUpdate, &owner,
                    [&](const QVariant& v) { seen << QStringLiteral("a:") + v.toString(); });
    center->observe(QEVNotifyMessageUpdate, &owner,
                    [&](const QVariant& v) { seen << QStringLiteral("b:") + v.toString(); });
    center->observe(QEVNotifyContactUpdate, &owner, [&](const QVariant&) { seen << QStringLiteral("c"); });

    center->post(QEVNotifyMessageUpdate, QStringLiteral("x"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a:x"), QStringLiteral("b:x")}));
}

TEST(QEVNotificationCenterTest, DestroyedOrRemovedObserversAreNeverCalled)
{
    QEVNotificationCenter::resetForTesting();
    auto* center = QEVNotificationCenter::defaultCenter();
    int calls = 0;
    auto screen = std::make_unique<QObject>();
    center->observe(QEVNotifyMessageUpdate, screen.get(), [&](const QVariant&) { ++calls; });
    screen.reset();
    center->post(QEVNotifyMessageUpdate);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center->observerCount(QEVNotifyMessageUpdate), 0);

    // An observer that removes another one during delivery: the removed one is skipped.
    QObject a;
    QObject b;
    center->observe(QEVNotifyMessageUpdate, &a, [&](const QVariant&) {
        ++calls;
        center->removeObserver(&b);
    });
    center->observe(QEVNotifyMessageUpdate, &b, [&](const QVariant&) { calls += 100; });
    center->post(QEVNotifyMessageUpdate);
    EXPECT_EQ(calls, 1);
}

TEST(QEVNotificationCenterTest, CarriesSharedObjects)
{
    QEVNotificationCenter::resetForTesting();
    auto* center = QEVNotificationCenter::defaultCenter();
    QObject owner;
    std::shared_ptr<int> got;
    center->observe(QEVNotifyUserActive, &owner,
                    [&](const QVariant& v) { got = v.value<std::shared_ptr<int>>(); });
    center->postObject(QEVNotifyUserActive, std::make_shared<int>(42));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 42);
}

} // namespace
