#include "UiTestSupport.h"
#include "support/WindowPointer.h"

#include "foundation/QEVManualTimeline.h"
#include "foundation/Utils.h"
#include "ui/QEVButton.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"

#include <functional>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;
using falen::test::WindowPointer;

namespace {

constexpr int kRowHeight = 120;

// A list row with every kind of tappable thing a feed row has: a comment with a name in it, a
// link in a text, a button, and the row itself below them.
class Row : public QEVTableViewCell {
public:
    Row()
        : QEVTableViewCell(Style::Default, QStringLiteral("row"))
        , comment(new QEVCommentLabel(QRect(10, 5, 300, 20), contentView()))
        , text(new QEVMessageLable(QRect(10, 35, 300, 20), contentView()))
        , button(new QEVButton(contentView())) {
        comment->setText(Utils::markedCommentText(3002, QStringLiteral("张华爸爸"), std::nullopt,
                                                  QStringLiteral("好呀，几点出发？")));
        text->setText(QStringLiteral("http://example.test/a 活动安排"));
        button->setText(QStringLiteral("评论"));
        button->setGeometry(10, 60, 80, 25);
    }
    QEVCommentLabel* comment;
    QEVMessageLable* text;
    QEVButton* button;
};

// Twenty rows; counts what each tap and long press reported.
class Feed : public QEVTableViewDataSource, public QEVTableViewDelegate {
public:
    QStringList heard;
    int numberOfRowsInSection(QEVTableView*, int) override { return 20; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath&) override {
        if (QEVTableViewCell* pooled =
                table->dequeueReusableCellWithIdentifier(QStringLiteral("row")))
            return pooled;
        auto* row = new Row();
        QObject::connect(row->comment, &QEVCommentLabel::didClickedLabel, row,
                         [this] { heard << QStringLiteral("comment"); });
        QObject::connect(row->comment, &QEVCommentLabel::didSelectLinkWithURL, row,
                         [this] { heard << QStringLiteral("name"); });
        QObject::connect(row->comment, &QEVCommentLabel::didLongPressLabel, row,
                         [this](QEVCommentLabel* label) {
                             heard << QStringLiteral("long press");
                             QEVMenuController* menu = QEVMenuController::sharedMenuController();
                             menu->setMenuItems({{QStringLiteral("复制"), {}}});
                             menu->setTargetRect(label->rect(), label);
                             menu->setMenuVisible(true);
                         });
        QObject::connect(row->text, &QEVMessageLable::didSelectLinkWithURL, row,
                         [this] { heard << QStringLiteral("link"); });
        QObject::connect(row->button, &QEVButton::clicked, row,
                         [this] { heard << QStringLiteral("button"); });
        return row;
    }
    qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(QEVTableView*, const QEVIndexPath&) override {
        heard << QStringLiteral("row");
    }
};

class TapRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(320, 480);
        table = new QEVTableView(QEVTableViewStyle::Plain, &window);
        table->setGeometry(window.rect());
        table->setDataSource(&feed);
        table->setDelegate(&feed);
        window.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        falen::test::expectScreensAtRestUnlessExempt();
        QEVMenuController::resetForTesting();
        flushDeletes();
    }
    Row* row(int index) const {
        return static_cast<Row*>(table->cellForRowAtIndexPath({0, index}));
    }
    //! The window point of a part of the second row.
    QPoint pointOn(const std::function<QWidget*(Row*)>& part, QPoint at = QPoint(-1, -1)) {
        return finger.pointOf(part(row(1)), at);
    }
    //! Lets the rows' delayed reports come, and takes them, in order.
    std::string heard() {
        timeline.advance(1000);
        return std::exchange(feed.heard, {}).join(QLatin1Char(',')).toStdString();
    }

    QEVManualTimeline timeline;
    ManualAnimations manual;
    QWidget window;
    Feed feed;
    QEVTableView* table = nullptr;
    WindowPointer finger{&window};
};

struct Target {
    const char* name;
    std::function<QWidget*(Row*)> part;
    QPoint at;
};

const Target kTargets[] = {
    {"comment", [](Row* r) { return r->comment; }, QPoint(280, 10)},
    {"name", [](Row* r) { return r->comment; }, QPoint(8, 10)},
    {"link", [](Row* r) { return r->text; }, QPoint(20, 10)},
    {"button", [](Row* r) { return r->button; }, QPoint(-1, -1)},
    {"row", [](Row* r) { return r->contentView(); }, QPoint(200, 100)},
};

} // namespace

TEST_F(TapRuleTest, ATapIsHeardADragOrAListMovingUnderTheFingerIsNot) {
    // A list beneath this one (a screen covered by another) that scrolls meanwhile takes no tap.
    Feed covered;
    const auto beneath = std::make_unique<QEVTableView>(QEVTableViewStyle::Plain, &window);
    beneath->setGeometry(window.rect());
    beneath->setDataSource(&covered);
    beneath->lower();
    beneath->show();
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        table->setContentOffset(QPointF(0, 0));
        QCoreApplication::processEvents();
        const QPoint at = pointOn(t.part, t.at);
        // The name is a link of its row, and takes the tap: the row hears nothing of it.
        finger.tap(at);
        EXPECT_EQ(heard(), t.name);

        // A drag that scrolls the list.
        finger.drag(at, at - QPoint(0, 150));
        EXPECT_GT(table->contentOffset().y(), 100);
        EXPECT_EQ(heard(), "");

        // Past the drag distance sideways and back, where no list scrolls.
        table->setContentOffset(QPointF(0, 0));
        finger.press(at);
        finger.moveTo(at - QPoint(30, 0), 3);
        finger.moveTo(at, 3);
        finger.release(at);
        EXPECT_EQ(table->contentOffset().y(), 0);
        EXPECT_EQ(heard(), "");

        // A still finger under which the list moved (a new row pushed it down).
        finger.press(at);
        table->setContentOffset(QPointF(0, 40));
        QCoreApplication::processEvents();
        finger.release(at);
        EXPECT_EQ(heard(), "");
        EXPECT_FALSE(row(1)->comment->isHighlighted());

        table->setContentOffset(QPointF(0, 0));
        finger.press(at);
        beneath->setContentOffset(QPointF(0, beneath->contentOffset().y() + 40));
        QCoreApplication::processEvents();
        finger.release(at);
        EXPECT_EQ(heard(), t.name);
    }
}

TEST_F(TapRuleTest, AFiredLongPressHoldsTheListAndItsMenuGoesWithItsRow) {
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    const QPoint at = pointOn([](Row* r) { return r->comment; }, QPoint(280, 10));
    finger.hold(at);
    EXPECT_EQ(feed.heard, QStringList{QStringLiteral("long press")});
    ASSERT_TRUE(menu->isMenuVisible());
    const QRect bar = menu->menuView()->geometry();

    // The finger moves on: the list stays, and the menu with it, over the same row.
    finger.moveTo(at - QPoint(0, 150));
    EXPECT_EQ(table->contentOffset().y(), 0);
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuView()->geometry(), bar);
    finger.release(at - QPoint(0, 150));
    EXPECT_EQ(heard(), "long press");
    EXPECT_TRUE(row(1)->comment->isHighlighted());

    // Whatever moves the row later (here the list, scrolled from elsewhere) takes the menu and
    // the grey away.
    table->setContentOffset(QPointF(0, 30));
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_FALSE(row(1)->comment->isHighlighted());

    // Moving before the press lasted long enough makes no long press at all.
    finger.press(at);
    finger.moveTo(at - QPoint(0, 60), 3);
    WindowPointer::wait(WindowPointer::kLongPressMsec);
    finger.release(at - QPoint(0, 60));
    EXPECT_EQ(heard(), "");
    EXPECT_FALSE(menu->isMenuVisible());

    // A long press on a text that leaves the press to its row: once lifted, a reload of the list
    // keeps no hold on the mouse, and the next tap is heard where it lands.
    const QPoint text = pointOn([](Row* r) { return r->text; }, QPoint(280, 10));
    finger.longPress(text);
    table->reloadData();
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    finger.tap(pointOn([](Row* r) { return r->button; }));
    EXPECT_EQ(heard(), "button");
}
