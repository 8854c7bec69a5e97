/*
 * Exercises the drop-down list that picks a contact group or a parent's class, laid over a host
 * widget inside the key window. Each test builds the list through the fixture with a role, fills
 * it with setGroups() and opens it with toggleHisView(). Choices are then made with simulated
 * clicks and read back from three places: the emitted signal, the selected index and the check
 * pictures in the rows. The role has to match the entries: role 1 is given groups and answers with
 * a group, role 2 is given classes and answers with a class.
 */
#include "app/AppTestSupport.h"
#include "ui/UiTestSupport.h"

#include "foundation/QEVTextMeasurer.h"
#include "screens/contacts/QEVSelectGroupPopViewCell.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>

using falen::test::KeyWindowTest;

namespace {

QEVContactGroupPtr group(qint64 id, const QString& name)
{
    auto g = std::make_shared<QEVContactGroup>();
    g->groupId = id;
    g->groupName = name;
    return g;
}

// Pending events run first so that layout and repaints are in the picture. Returns false if the
// image can't be written, for instance when the directory doesn't exist.
bool screenshot(QWidget* window, const QString& name)
{
    QCoreApplication::processEvents();
    return window->grab().toImage().save(falen::test::screenshotDirectory() + QLatin1Char('/')
                                         + name);
}

// The expected width of a list without names: the text measured in 13-point bold, rounded up to a
// whole point, plus 45. A change to the font or the margin in listWidth() has to be repeated here.
int allContactsWidth()
{
    return int(std::ceil(
               qev_sizeWithFont(QStringLiteral("全部联系人"), QEVAppStyle::boldSystemFont(13))
                   .width()))
        + 45;
}

class SelectGroupPopTest : public KeyWindowTest {
protected:
    // The base class must run first, because the host is created as a child of its window.
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        host = new QWidget(window.get());
        host->setGeometry(0, 64, QEVWindow::kWidth, QEVWindow::kHeight - 64);
        hostButton = new QPushButton(QStringLiteral("下面的按钮"), host);
        hostButton->setGeometry(10, 200, 100, 40);
        host->show();
    }
    // Loads the view at once, so the table exists before a test fills or measures it.
    QEVSelectGroupPopViewController* pop(qint8 role)
    {
        auto* p = new QEVSelectGroupPopViewController(role, host);
        p->loadViewIfNeeded();
        return p;
    }
    //! Which rows carry the selected check.
    static QList<bool> marks(QEVSelectGroupPopViewController* p)
    {
        // Compares pixels, so the selected and unselected pictures must differ for the result to
        // mean anything. A row without a cell counts as unmarked.
        const QImage selected = QEVImages::named(QStringLiteral("ContactSelected.png")).toImage();
        QList<bool> out;
        for (int row = 0; row < p->table()->numberOfRowsInSection(0); ++row) {
            auto* cell =
                static_cast<QEVSelectGroupPopViewCell*>(p->table()->cellForRowAtIndexPath({0, row}));
            out << (cell && cell->checkButton()->image().toImage() == selected);
        }
        return out;
    }
    QWidget* host = nullptr;
    QPushButton* hostButton = nullptr;
};

TEST_F(SelectGroupPopTest, TheListFitsItsWidestNameUpToItsCapAtTheRightEdge)
{
    // If both pictures failed to load, marks() would compare null images, which are equal, and
    // report every row as selected.
    ASSERT_FALSE(QEVImages::named(QStringLiteral("ContactSelected.png")).isNull());
    ASSERT_FALSE(QEVImages::named(QStringLiteral("ContactUnselected.png")).isNull());
    const int base = allContactsWidth();
    // With a base of 150 or more, the cases below could not tell a fitted width from a capped one.
    ASSERT_LT(base, 150);
    // Short names leave the width at the base, and a single long name is enough to reach the cap
    // of 150, even when a short one comes before it.
    const struct {
        QStringList names;
        int width;
    } cases[] = {{{}, base},
                 {{QStringLiteral("一班"), QStringLiteral("二班")}, base},
                 {{QStringLiteral("一年级二班家长委员会全体成员")}, 150},
                 {{QStringLiteral("二班"), QStringLiteral("Class of the Year 2026, Room 12")}, 150}};
    for (const auto& c : cases) {
        EXPECT_EQ(QEVSelectGroupPopViewController::listWidth(c.names), c.width)
            << c.names.join(QLatin1Char(',')).toStdString();
        QEVSelectGroupPopViewController* p = pop(2);
        QList<QEVParentClassInfo> classes;
        for (const QString& name : c.names)
            classes << QEVParentClassInfo{name, classes.size() + 1};
        p->setGroups(classes);
        EXPECT_EQ(p->table()->width(), c.width);
        // QRect::right() is x + width - 1, so the added 1 gives the true edge.
        EXPECT_EQ(p->table()->geometry().right() + 1, QEVWindow::screenSize().width());
    }
    // Replacing the entries refits the list and keeps the mark.
    QEVSelectGroupPopViewController* p = pop(1);
    p->setGroups({group(1, QStringLiteral("一年级二班家长委员会全体成员"))});
    p->setSelectedIndex(0);
    p->setGroups({group(2, QStringLiteral("二班"))});
    // The long name had widened the list to 150; the short one must bring it back to the base.
    EXPECT_EQ(p->table()->width(), base);
    EXPECT_EQ(p->geometry(), QRect(0, 0, QEVWindow::screenSize().width(), 480));
}

TEST_F(SelectGroupPopTest, AChoiceMovesTheMarkAndTellsTheHostByRole)
{
    QEVSelectGroupPopViewController* teacher = pop(1);
    teacher->setGroups({group(11, QStringLiteral("一班")), group(12, QStringLiteral("二班")),
                        group(13, QStringLiteral("三班"))});
    QSignalSpy groups(teacher, &QEVSelectGroupPopViewController::updateUIWithSelectedGroup);
    QSignalSpy classes(teacher, &QEVSelectGroupPopViewController::updateUIWithSelectedParentClass);
    EXPECT_FALSE(teacher->isOpen());
    teacher->toggleHisView();
    ASSERT_TRUE(teacher->isOpen());
    EXPECT_EQ(teacher->table()->height(), 3 * 40);
    // No index was set, so the first row carries the mark by default.
    EXPECT_EQ(marks(teacher), (QList<bool>{true, false, false}));
    auto* row = static_cast<QEVSelectGroupPopViewCell*>(teacher->table()->cellForRowAtIndexPath({0, 1}));
    EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("二班"));
    EXPECT_TRUE(screenshot(window.get(), QStringLiteral("select-group-pop.png")));

    // A tap on the row and a tap on its check give the same callback; the list stays open.
    QTest::mouseClick(teacher->table(), Qt::LeftButton, {}, QPoint(100, 2 * 40 + 20));
    // The click at y = 2 * 40 + 20 = 100 falls in the middle of the third row, whose id is 13.
    ASSERT_EQ(groups.count(), 1);
    EXPECT_EQ(groups.at(0).at(0).value<QEVContactGroupPtr>()->groupId, 13);
    EXPECT_EQ(marks(teacher), (QList<bool>{false, false, true}));
    EXPECT_TRUE(teacher->isOpen());
    // Fetched again after the choice, so the test doesn't depend on the table keeping its earlier
    // cell.
    row = static_cast<QEVSelectGroupPopViewCell*>(teacher->table()->cellForRowAtIndexPath({0, 1}));
    QTest::mouseClick(row->checkButton(), Qt::LeftButton);
    ASSERT_EQ(groups.count(), 2);
    EXPECT_EQ(groups.at(1).at(0).value<QEVContactGroupPtr>()->groupId, 12);
    EXPECT_EQ(teacher->selectedIndex(), 1);
    EXPECT_EQ(marks(teacher), (QList<bool>{false, true, false}));
    EXPECT_EQ(classes.count(), 0);

    // The parent's role reports classes.
    QEVSelectGroupPopViewController* parent = pop(2);
    parent->setGroups(QList<QEVParentClassInfo>{{QStringLiteral("一班"), 21},
                                                {QStringLiteral("二班"), 22}});
    QSignalSpy chosen(parent, &QEVSelectGroupPopViewController::updateUIWithSelectedParentClass);
    parent->toggleHisView();
    QTest::mouseClick(parent->table(), Qt::LeftButton, {}, QPoint(100, 40 + 20));
    // Here y = 40 + 20 = 60 is the middle of the second row, class 22.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QEVParentClassInfo>().classId, 22);
}

TEST_F(SelectGroupPopTest, ATouchOutsideClosesAndOnlyLaterShowsFade)
{
    QEVSelectGroupPopViewController* p = pop(1);
    QList<QEVContactGroupPtr> many;
    for (int i = 0; i < 14; ++i)
        many << group(i, QStringLiteral("%1班").arg(i + 1));
    p->setGroups(many);
    QSignalSpy hostTaps(hostButton, &QPushButton::clicked);
    QSignalSpy chosen(p, &QEVSelectGroupPopViewController::updateUIWithSelectedGroup);

    p->toggleHisView();
    EXPECT_EQ(p->alpha(), 1);
    EXPECT_EQ(p->graphicsEffect(), nullptr); // no fade on the first show
    // Fourteen rows reach below the 480-point layer: the table never scrolls, the rest is cut.
    EXPECT_EQ(p->table()->height(), 14 * 40);
    EXPECT_FALSE(p->table()->isScrollEnabled());

    // A touch on the layer over the host's button closes the list and never reaches the button.
    QTest::mouseClick(p, Qt::LeftButton, {}, hostButton->geometry().center());
    // The click point is the button's centre in host coordinates. It fits the layer too, whose
    // origin is the host's top left corner.
    EXPECT_FALSE(p->isOpen());
    EXPECT_EQ(p->alpha(), 0);
    EXPECT_EQ(p->table()->height(), 0);
    EXPECT_EQ(hostTaps.count(), 0);
    EXPECT_EQ(chosen.count(), 0);
    // Closed, the host's controls answer again.
    QTest::mouseClick(hostButton, Qt::LeftButton);
    EXPECT_EQ(hostTaps.count(), 1);

    // A later show fades in from 0 back to 1.
    p->toggleHisView();
    EXPECT_TRUE(p->isOpen());
    // Read straight after the toggle with no wait, so the fade must already have reached its end
    // value here.
    EXPECT_EQ(p->alpha(), 1);
    p->toggleHisView();
    EXPECT_FALSE(p->isOpen());
}

} // namespace
