// The participants grid: its geometry, and the screen over the real address book.
#include "ContactScreenTestSupport.h"

#include "entity/QEVTopicMulti.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactGridsViewController.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"

#include <QSignalSpy>
#include <QTest>

using falen::test::ContactScreenTest;
using falen::test::StoredPerson;
using Grid = QEVContactGridsViewController;

// Plain arithmetic with no window behind it, so each number can be checked by hand: four avatars
// to a line with gaps of 8, and taps that count only on an avatar.
TEST(QEVAvatarGridMetrics, LinesPlacesAndTaps)
{
    // The side is what four avatars get once five gaps of 8 are taken off, (320 - 40) / 4 = 70. A
    // line is 35 taller than its avatars.
    const QEVAvatarGridMetrics m = Grid::gridMetrics(320);
    EXPECT_EQ(m.avatarSide, 70);
    EXPECT_EQ(m.lineHeight, 105);
    // (375 - 40) / 4 stays fractional; rounding it would shift the later columns.
    EXPECT_EQ(Grid::gridMetrics(375).avatarSide, 83.75);
    EXPECT_EQ(Grid::gridMetrics(375).lineHeight, 118.75);

    // The height is 8 plus 113 for each started line: five participants need two lines, 8 + 2 *
    // 113 = 234, and none leave just the 8.
    const struct {
        int count;
        qreal height;
    } heights[] = {{0, 8}, {1, 121}, {4, 121}, {5, 234}, {8, 234}, {9, 347}};
    for (const auto& c : heights)
        EXPECT_EQ(m.height(c.count), c.height) << c.count << " participants";

    EXPECT_EQ(m.avatarRect(0), QRectF(8, 8, 70, 70));
    EXPECT_EQ(m.avatarRect(3), QRectF(8 + 3 * 78, 8, 70, 70));
    EXPECT_EQ(m.avatarRect(4), QRectF(8, 8 + 105 + 8, 70, 70)); // the fifth starts line two

    // These taps are tried against five participants. (250, 75) still hits avatar 3, which covers
    // x from 242 to 312 and y from 8 to 78.
    const struct {
        QPointF point;
        int index;
    } taps[] = {
        {{10, 10}, 0},    {{250, 75}, 3},   {{9, 122}, 4},  {{4, 10}, -1}, // left indent
        {{80, 10}, -1},                                                    // between avatars
        {{10, 100}, -1},                                                   // under it: the name
        {{90, 122}, -1},                                                   // no sixth avatar
    };
    for (const auto& t : taps)
        EXPECT_EQ(m.indexAt(t.point, 5), t.index) << t.point.x() << "," << t.point.y();
}

namespace {

// The last string of an entry is the one the grid is expected to show: 王老师, not 王芳.
const QList<StoredPerson> kPeople = {
    {2001, ContactType::Teacher, "王芳", "王老师"},
    {3002, ContactType::Parent, "张华爸爸", "张华爸爸"},
    {3010, ContactType::Parent, "赵雪妈妈", "小雪妈妈"},
    {5001, ContactType::PublicAccount, "校园公众号", "校园公众号"},
};

class ContactGridsTest : public ContactScreenTest {
protected:
    //! The grid on the window's 375-point screen.
    const QEVAvatarGridMetrics m_metrics = Grid::gridMetrics(QEVWindow::kWidth);
    // Mouse events take whole pixels; the rounded centre stays well inside an avatar 83.75 wide.
    QPoint centreOf(int index) const { return m_metrics.avatarRect(index).center().toPoint(); }

    void SetUp() override
    {
        ContactScreenTest::SetUp();
        storeBook(kPeople);
    }
    //! The grid of a conversation, shown as the top of a stack over a first screen.
    Grid* open(const QList<qint64>& ids)
    {
        // The topic goes to the message handler as well as to the grid, because a test later
        // changes the handler's topic and expects the grid to react.
        m_topic = std::make_shared<QEVTopicMulti>(-1, ids);
        m_topic->mTopicTilte = QStringLiteral("王老师等");
        QEVMessageDataHandler::handler()->setTopic(m_topic);
        // The plain screen below gives the grid something to leave to when its conversation ends.
        show(new QEVViewController);
        auto* grid = new Grid(m_topic);
        m_nav->pushViewController(grid, false);
        QCoreApplication::processEvents();
        return grid;
    }
    std::shared_ptr<QEVTopicMulti> m_topic;
};

} // namespace

TEST_F(ContactGridsTest, ShowsTheParticipantsAndOpensTheirProfiles)
{
    // 9999 is not in the address book.
    Grid* grid = open({2001, 3002, 9999, 5001, 3010});
    EXPECT_EQ(grid->title(), QStringLiteral("王老师等"));
    // The unknown 9999 takes a place too, so the row has two lines: 8 + 2 * (118.75 + 8) = 261.5.
    EXPECT_EQ(grid->table()->rectForRowAtIndexPath({0, 0}).height(), m_metrics.height(5));
    QEVAvatarGridView* view = grid->gridView();
    ASSERT_NE(view, nullptr);
    QStringList names;
    for (const QEVAvatarGridView::Item& item : view->items())
        names << item.name;
    // Names come in the conversation's order, not the book's. The stranger keeps its place with an
    // empty name, so positions still match the ids.
    EXPECT_EQ(names, (QStringList{"王老师", "张华爸爸", "", "校园公众号", "小雪妈妈"}));
    EXPECT_EQ(view->items().at(2).placeholder.toImage(),
              QEVImages::named(QStringLiteral("Avatar_default_small")).toImage());
    EXPECT_EQ(view->items().at(3).placeholder.toImage(),
              QEVImages::named(QStringLiteral("Public")).toImage());
    EXPECT_EQ(view->items().at(0).avatarURL, QUrl(QStringLiteral("http://127.0.0.1:9/s2001.jpg")));
    EXPECT_TRUE(screenshot(QStringLiteral("contact-grid.png")));

    // The fifth avatar, first on the second line.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(4));
    auto* profile = qobject_cast<QEVContactDetailViewController*>(m_nav->topViewController());
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(profile->user(), nullptr);
    EXPECT_EQ(profile->user()->contactID, 3010);
    EXPECT_TRUE(profile->hidesBottomBarWhenPushed());

    // The stranger opens a profile without a contact.
    m_nav->popViewController(false);
    QCoreApplication::processEvents();
    // The view is asked for again after the pop, so the click does not depend on the earlier one
    // still being there.
    QTest::mouseClick(grid->gridView(), Qt::LeftButton, {}, centreOf(2));
    profile = qobject_cast<QEVContactDetailViewController*>(m_nav->topViewController());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->user(), nullptr);
}

TEST_F(ContactGridsTest, FollowsTheOpenConversationAndRemarkChanges)
{
    Grid* grid = open({2001, 3002});
    // A remark name changes: the grid reads the address book again.
    QEVContactDataHandler::handler()->getContact(3002)->alias = QStringLiteral("华爸");
    // Writing the alias into the handler's contact announces nothing by itself; this notification
    // tells the grid.
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifyModifyContactAlias));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->gridView()->items().at(1).name, QStringLiteral("华爸"));

    // The open conversation turns into another one (a saved group, say).
    auto other = std::make_shared<QEVTopicMulti>(-1, QList<qint64>{3010, 2001, 3002, 5001, 2001});
    QEVMessageDataHandler::handler()->setTopic(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->topic(), other);
    // 2001 is listed twice and counted twice. Going from two participants to five also adds a
    // line, so the table must measure its row again.
    EXPECT_EQ(grid->gridView()->count(), 5);
    EXPECT_EQ(grid->table()->rectForRowAtIndexPath({0, 0}).height(), m_metrics.height(5));

    // The conversation is gone: the grid leaves.
    QEVMessageDataHandler::handler()->setTopic({});
    QCoreApplication::processEvents();
    // Only the first screen is left. The grid pointer is not used after this point.
    EXPECT_EQ(m_nav->viewControllers().size(), 1);
}

TEST_F(ContactGridsTest, WithoutTopicItShowsAnEmptyRowAndFollowsNothing)
{
    show(new QEVViewController);
    auto* grid = new Grid(nullptr);
    m_nav->pushViewController(grid, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->title(), QString());
    EXPECT_EQ(grid->table()->rectForRowAtIndexPath({0, 0}).height(), 8);
    // A grid opened without a topic must not adopt the one that becomes current later.
    QEVMessageDataHandler::handler()->setTopic(std::make_shared<QEVTopicMulti>(-1, QList<qint64>{2001}));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->topic(), nullptr);
}

TEST_F(ContactGridsTest, AsksOnlyForTheAvatarsOnScreen)
{
    QList<qint64> ids;
    // The four stored people repeat, so the ids are all known and only the number of participants
    // is large.
    for (int i = 0; i < 500; ++i)
        ids << kPeople.at(i % kPeople.size()).id;
    Grid* grid = open(ids);
    QEVAvatarGridView* view = grid->gridView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->count(), 500);
    // 568 points of screen show five or six lines of four.
    const int first = view->requestedCount();
    EXPECT_GT(first, 0);
    // 32 is eight lines of four, which leaves room above the visible lines yet stays far below
    // 500.
    EXPECT_LE(first, 32);
    // 500 participants make 125 lines, 8 + 125 * 126.75 = 15851.75 points, so this offset lies
    // well inside the row and shares no line with the first screen.
    grid->table()->setContentOffset(QPointF(0, 10000));
    QCoreApplication::processEvents();
    // repaint() draws at once instead of waiting for the event loop, so the lines now visible are
    // painted before the count is read.
    m_window->repaint();
    EXPECT_GT(view->requestedCount(), first);
    // The lines jumped over must not be asked for: two screens of at most 32 bound the total.
    EXPECT_LE(view->requestedCount(), 2 * 32);
}
