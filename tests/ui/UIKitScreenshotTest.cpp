// Renders a sample stack and table of the kit to PNG files under the build folder, so their look
// (Chinese text in the pinned font, bars, badges, headers, index bar, sheets) can be checked by eye.
#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/UtilsUI.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewController.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QStyle>
#include <gtest/gtest.h>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
const QStringList kSections({"置顶的消息", "今天的消息", "更早的消息"});
const QStringList kNames({"三年级二班", "王老师", "李明妈妈", "学校通知", "张老师", "数学作业",
    "家长群", "赵老师", "体育课安排", "班主任"});

// Sample list with 2, 8 and 8 rows under three headers, enough rows to run past the window's
// height.
class ConversationList : public QEVTableViewController {
public:
    ConversationList() { setTitle(QStringLiteral("校园")); }
    int numberOfSectionsInTableView(QEVTableView*) override { return 3; }
    int numberOfRowsInSection(QEVTableView*, int section) override
    {
        return section == 0 ? 2 : 8;
    }
    QString titleForHeaderInSection(QEVTableView*, int section) override
    {
        return kSections.value(section);
    }
    qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&) override { return 60; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath& path) override
    {
        QEVTableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("topic"));
        // A new cell gets its badge once; a reused cell already has one, which is why the badge is
        // looked up by its object name further down.
        if (!cell) {
            cell = new QEVTableViewCell(QEVTableViewCell::Style::Subtitle, QStringLiteral("topic"));
            auto* badge = QEVBadgeView::autoLayoutBadgeView(cell->contentView());
            badge->setObjectName(QStringLiteral("badge"));
        }
        // Numbers the rows without clashes, as no section has more than 8: the first has 0 and 1,
        // the second 8 to 15, the third 16 to 23. Names repeat after ten, so row 12 shows the name
        // at index 2.
        const int n = path.section * 8 + path.row;
        cell->textLabel()->setText(kNames.value(n % kNames.size()));
        cell->detailTextLabel()->setText(QStringLiteral("明天上午九点开家长会，请准时参加。"));
        auto* badge = cell->contentView()->findChild<QEVBadgeView*>(QStringLiteral("badge"));
        // Each fourth row has a badge: row 0 shows 120 as a sample of a large count, row 8 shows
        // 8. The others are set to 0 rather than skipped, since a reused cell would keep its
        // former number.
        badge->setBadgeValue(n % 4 == 0 ? (n == 0 ? 120 : n) : 0);
        badge->move(330, 20);
        return cell;
    }

protected:
    void viewDidLoad() override
    {
        QEVTableViewController::viewDidLoad();
        table()->setBackgroundColor(Qt::white);
    }
};

// Sample book whose sections, headers and side index all come from m_keys, so entry i of the index
// stands for section i.
class AddressBook : public QEVTableViewController {
public:
    AddressBook() { setTitle(QStringLiteral("通讯录")); }
    int numberOfSectionsInTableView(QEVTableView*) override { return int(m_keys.size()); }
    int numberOfRowsInSection(QEVTableView*, int) override { return 3; }
    QString titleForHeaderInSection(QEVTableView*, int section) override
    {
        // The first section has a full header, while the index has room for one character.
        return section == 0 ? QStringLiteral("任课老师") : m_keys.value(section);
    }
    QStringList sectionIndexTitlesForTableView(QEVTableView*) override
    {
        QStringList titles = m_keys;
        titles[0] = QStringLiteral("师");
        return titles;
    }
    qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&) override { return 55; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath& path) override
    {
        QEVTableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("c"));
        if (!cell)
            cell = new QEVTableViewCell(QEVTableViewCell::Style::Default, QStringLiteral("c"));
        // Runs through the ten names across sections: section 3, row 1 is number 10 and starts
        // again at the first name.
        cell->textLabel()->setText(kNames.value((path.section * 3 + path.row) % kNames.size()));
        cell->setAccessoryType(QEVTableViewCell::Accessory::DisclosureIndicator);
        return cell;
    }

private:
    QStringList m_keys{"师", "#", "A", "B", "C", "L", "W", "Z"};
};

QString outputDir()
{
    const QString dir = falen::test::screenshotDirectory();
    return dir;
}

// Returns nothing because gtest's ASSERT macros need a void function; a failure leaves this helper
// but not the test that called it. The size check catches a window or pixel ratio that would
// change the pictures.
void savePng(QWidget* window, const QString& name)
{
    const QImage image = window->grab().toImage();
    ASSERT_EQ(image.size(), QSize(375, 667));
    ASSERT_TRUE(image.save(outputDir() + QLatin1Char('/') + name));
}
} // namespace

TEST(UIKitScreenshotTest, SampleStackAndTable)
{
    // Declared before the window so that it outlives it: animations end at once, and each picture
    // shows a finished state.
    ManualAnimations manual;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // The application object is shared with the other tests, so its look is saved here and put
    // back at the end. The style is kept by name because setting another one can delete the old
    // object.
    const QString styleName = app->style()->name();
    const QPalette palette = app->palette();
    const QFont font = app->font();
    QEVAppStyle::setupStyle(*app);
    // QFontInfo tells the font really used, so this fails if the style's family is not installed
    // and another is substituted.
    EXPECT_EQ(QFontInfo(QEVAppStyle::systemFont(14)).family(), QEVAppStyle::fontFamily());

    {
        QEVWindow window;
        auto* tabs = new QEVTabBarController;
        const QStringList titles({"校园", "班级圈", "学习", "发现", "我"});
        const QStringList images({"TabMessage", "TabClass", "TabStudy", "TabFind", "TabMe"});
        QList<QEVViewController*> stacks;
        auto* list = new ConversationList;
        stacks << new QEVNavigationViewController(list);
        // Starts at 1, as the first tab already has the conversation list.
        for (int i = 1; i < titles.size(); ++i) {
            auto* root = new QEVViewController;
            root->setTitle(titles[i]);
            stacks << new QEVNavigationViewController(root);
        }
        tabs->setViewControllers(stacks);
        for (int i = 0; i < titles.size(); ++i)
            tabs->setTabBarItem(i, {titles[i], images[i], images[i] + "ParentHL", QString()});
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
        tabs->layoutRedPointViews();
        // Different badge states in one picture: a count of 100, the flag without a count, and a
        // small count; the third and fifth tabs stay bare.
        tabs->setBadgeValue(100, false, 0);
        tabs->setBadgeValue(0, true, 1);
        tabs->setBadgeValue(3, false, 3);
        savePng(&window, QStringLiteral("stack.png"));

        auto* nav = qobject_cast<QEVNavigationViewController*>(tabs->selectedViewController());
        auto* book = new AddressBook;
        book->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(book, true);
        savePng(&window, QStringLiteral("table.png"));

        // Halfway through a swipe back: the list's picture shows under the sliding book.
        QTest::mousePress(book, Qt::LeftButton, {}, QPoint(10, 300));
        // The points are meant as places on the window, but events take the book's own
        // coordinates, and those move with the slide. With the stack at 70, for instance, window x
        // 160 is 90 in the book, so its position is read anew for each move.
        for (int x : {20, 80, 160})
            QTest::mouseMove(book, QPoint(x - nav->x(), 300));
        savePng(&window, QStringLiteral("swipe_back.png"));
        QTest::mouseRelease(book, Qt::LeftButton, {}, QPoint(160 - nav->x(), 300));
        flushDeletes();
        // Letting go at 160 completes the swipe: the book is popped and the list is left alone in
        // the stack.
        EXPECT_EQ(nav->viewControllers().size(), 1);

        auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("删除"),
            {QStringLiteral("置顶")});
        sheet->showInView(&window);
        savePng(&window, QStringLiteral("action_sheet.png"));
        // Closed without animation and cleared away, so that the sheet is not in the next picture.
        sheet->dismissWithClickedButtonIndex(2, false);
        flushDeletes();

        // The board's new-notices bar, a note and the web pages' share sheet.
        auto* notices = new QEVNoticeView(QRect(0, 74, 200, 35), list);
        notices->setUnReadCount(12);
        UtilsUI::showSucessWithMessage(QStringLiteral("删除成功"));
        auto* share = new QEVWebActionSheet(1);
        share->show();
        savePng(&window, QStringLiteral("widgets.png"));
        share->cancel();
        // Delayed steps run before the deletions are flushed, because such a step may itself queue
        // one.
        ManualAnimations::runPending();
        flushDeletes();
    }
    // The window and its screens are gone by now; what their end queued is deleted while the kit's
    // style is still set.
    flushDeletes();
    // The style sheet goes first and the palette after the style, since switching styles can reset
    // the palette.
    app->setStyleSheet(QString());
    app->setStyle(styleName);
    app->setPalette(palette);
    app->setFont(font);
    falen::test::expectScreensAtRest();
}
