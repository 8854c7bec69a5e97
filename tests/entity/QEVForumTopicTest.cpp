/*
 * Checks when a forum topic folds its comments and its text, and what a comment copy carries over.
 * Both setters compare the new value with the current one, so setting the same value again keeps
 * the fold state the user chose. In these tests 1 means folded and 2 unfolded.
 */
#include "entity/QEVForumTopic.h"
#include "entity/QEVComment.h"

#include <gtest/gtest.h>

namespace {

// Fresh objects are made on each call, so two lists of equal length still differ by pointer.
QList<std::shared_ptr<QEVComment>> comments(int n)
{
    QList<std::shared_ptr<QEVComment>> out;
    for (int i = 0; i < n; ++i)
        out << std::make_shared<QEVComment>();
    return out;
}

TEST(QEVForumTopicTest, CommentsFoldAboveSixAndOnlyForADifferentList)
{
    QEVForumTopic t;
    // Six is the largest count that stays unfolded; seven folds.
    t.setComments(comments(6));
    EXPECT_EQ(t.commentFoldType, 0);
    const auto seven = comments(7);
    t.setComments(seven);
    EXPECT_EQ(t.commentFoldType, 1);
    t.commentFoldType = 2; // the user unfolded
    t.setComments(t.comments());
    EXPECT_EQ(t.commentFoldType, 2);
    // Again seven comments, but other objects, so the list counts as new and the unfold is lost.
    t.setComments(comments(7));
    EXPECT_EQ(t.commentFoldType, 1);
}

TEST(QEVForumTopicTest, NewTextFoldsAgainButTheSameTextKeepsTheUnfold)
{
    QEVForumTopic t;
    EXPECT_EQ(t.contentFoldType, 0);
    t.setContent(QStringLiteral("长文"));
    EXPECT_EQ(t.contentFoldType, 1);
    t.contentFoldType = 2;
    t.setContent(t.content());
    EXPECT_EQ(t.contentFoldType, 2);
    t.setContent(QStringLiteral("另一段"));
    EXPECT_EQ(t.contentFoldType, 1);
}

TEST(QEVForumTopicTest, ACommentCopyStartsWithoutItsSyncOperation)
{
    QEVComment c;
    c.aId = 5;
    c.forumId = 9;
    c.content = QStringLiteral("x");
    c.oper = 2;
    const auto copy = c.copy();
    EXPECT_EQ(copy->aId, 5);
    EXPECT_EQ(copy->forumId, 9);
    EXPECT_EQ(copy->content, QStringLiteral("x"));
    // Unlike the ids and the content, oper goes back to 0, so a copy doesn't repeat the pending
    // operation of its source.
    EXPECT_EQ(copy->oper, 0);
}

} // namespace
