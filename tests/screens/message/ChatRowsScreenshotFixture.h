#pragma once

#include "../../ui/UiTestSupport.h"
#include "ChatRowTestSupport.h"

#include "ui/QEVAppStyle.h"

#include <QApplication>
#include <QFont>

namespace falen::test {

//! The screenshot tests of message rows: the app's look, the row account in a database of the
//! test's own, and the tests' font put back afterwards.
class ChatRowsScreenshotFixture : public KeyWindowTest {
protected:
    explicit ChatRowsScreenshotFixture(qint64 databaseId)
        : m_databaseId(databaseId)
    {
    }
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        QEVAppStyle::setupStyle(*qApp);
        ASSERT_TRUE(ChatRowAccount::setUp(m_databaseId));
    }
    void TearDown() override
    {
        flushDeletes();
        ChatRowAccount::tearDown();
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 14));
        KeyWindowTest::TearDown();
    }

private:
    qint64 m_databaseId;
};

} // namespace falen::test
