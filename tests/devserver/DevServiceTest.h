#pragma once

#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/ChatCommands.h"
#include "devserver/commands/SettingsCommands.h"
#include "foundation/FalenConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace falen::devserver::test {

//! The local service on a free port over the small school: its people and classes, and the
//! chats and settings of the school when a test asks for them.
class DevServiceTest : public ::testing::Test {
protected:
    enum Seed { kPeople = 0, kChat = 1, kSettings = 2 };
    explicit DevServiceTest(int seeds = kPeople) : m_seeds(seeds) { }

    void SetUp() override
    {
        FalenConfig::resetForTesting();
        QString error;
        const auto fixture = DevStore::readFixture(falen::test::schoolFixturePath(), &error);
        ASSERT_TRUE(fixture) << qPrintable(error);
        ASSERT_TRUE(store.seedFromFixture(*fixture, &error)) << qPrintable(error);
        if (m_seeds & kChat) {
            ASSERT_TRUE(seedChatFromFixture(store, *fixture, &error)) << qPrintable(error);
        }
        if (m_seeds & kSettings) {
            ASSERT_TRUE(seedSettingsFromFixture(store, *fixture, &error)) << qPrintable(error);
        }
        port = service.listen(0);
        ASSERT_NE(port, 0);
    }

    DevStore store{QString()};
    DevTcpService service{store};
    quint16 port = 0;

private:
    int m_seeds;
};

} // namespace falen::devserver::test
