// The rows of the chat details and their avatar grid as pure functions.
#include "screens/message/QEVChatDetailLayout.h"
#include "ui/QEVAvatarGridView.h"

#include <gtest/gtest.h>

namespace Layout = QEVChatDetailLayout;

TEST(ChatDetailLayoutTest, GridOnANarrowScreen) {
    EXPECT_EQ(Layout::avatarSize(320), 70);
    EXPECT_EQ(Layout::lineHeight(320), 105);
    // Row height by participants: nobody is one gap; more than eight still shows two lines.
    const struct {
        int participants;
        qreal height;
    } heights[] = {{0, 8}, {1, 121}, {4, 121}, {5, 234}, {8, 234}, {9, 234}, {500, 234}};
    for (const auto& c : heights)
        EXPECT_EQ(Layout::gridHeight(c.participants, 320), c.height) << c.participants;
    const QEVAvatarGridMetrics grid = Layout::gridMetrics(320);
    EXPECT_EQ(grid.avatarRect(0), QRectF(8, 8, 70, 70));
    EXPECT_EQ(grid.avatarRect(3), QRectF(242, 8, 70, 70));
    // The fifth starts the second line at the left gap.
    EXPECT_EQ(grid.avatarRect(4), QRectF(8, 121, 70, 70));
    EXPECT_EQ(grid.avatarRect(7), QRectF(242, 121, 70, 70));
}

namespace {

QStringList describe(const QList<ChatDetailSection>& sections) {
    QStringList out;
    for (const ChatDetailSection& section : sections) {
        QStringList rows;
        for (const ChatDetailRow& row : section)
            rows
                << QStringLiteral("%1:%2:%3").arg(int(row.contentType)).arg(row.title, row.content);
        out << rows.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

TEST(ChatDetailLayoutTest, SectionsByKindOfConversation) {
    const struct {
        bool personal;
        int participants;
        QStringList sections;
    } cases[] = {
        {true, 1, {"3::", "5:置顶聊天:", "6:清空聊天记录:"}},
        {false,
         8,
         {"1:会话名称:家长群", "3::", "4:保存到通讯录:家长群|5:置顶聊天:", "6:清空聊天记录:"}},
        {false,
         9,
         {"1:会话名称:家长群",
          "2:查看全部成员(9人):|3::", "4:保存到通讯录:家长群|5:置顶聊天:", "6:清空聊天记录:"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(Layout::sections(c.personal, c.participants, QStringLiteral("家长群"))),
                  c.sections)
            << c.participants;
    }
}
