// Sharing a web link to class boards: the share page's two kinds and its button, the class
// picker's ticks and summaries, and the composer's summary, checks and kept comment.
#include "WebTestSupport.h"
#include "support/QuietCheck.h"

#include "../../ui/LocalHttpServer.h"
#include "entity/QEVForum.h"
#include "model/models/QEVForumModel.h"
#include "network/QEVHttpEngine.h"
#include "screens/web/QEVShareClassViewController.h"
#include "screens/web/QEVShareViewController.h"
#include "screens/web/QEVShareWebViewController.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTableView.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using falen::test::flushDeletes;
using falen::test::shownNote;
using falen::test::typeText;
using falen::test::LocalHttpServer;
using falen::test::WebScreenTest;

namespace {

using ForumList = QList<std::shared_ptr<QEVForum>>;

// Only the id and the name are filled in; the other fields keep their defaults.
std::shared_ptr<QEVForum> board(qint64 id, const QString& name)
{
    auto forum = std::make_shared<QEVForum>();
    forum->forumId = id;
    forum->forumName = name;
    return forum;
}

// The forum model is shared by the whole process, so it is reset on both sides of each test.
// Boards reach the screens only through that model, by way of giveBoards.
class ShareScreensTest : public WebScreenTest {
protected:
    void SetUp() override
    {
        WebScreenTest::SetUp();
        QEVForumModel::resetForTesting();
    }
    void TearDown() override
    {
        // Page loads still under way are finished before the screens are checked for rest, and
        // both steps come before the base tear-down. The shared model and the HTTP engine are
        // reset last, so nothing done during the tear-down can leak into the next test.
        falen::test::finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        WebScreenTest::TearDown();
        QEVForumModel::resetForTesting();
        QEVHttpEngine::resetForTesting();
    }
    //! The user's boards, as the last board list gave them.
    static ForumList giveBoards(const QStringList& names)
    {
        ForumList boards;
        // Ids count up from 101 in the order of the names, so three names give 101, 102 and 103.
        // The id checks in the tests below rely on this.
        for (int i = 0; i < names.size(); ++i)
            boards << board(101 + i, names[i]);
        QEVForumModel::shareForumModel()->responesForums(boards);
        // The list is read back from the model so that a test works on the board objects the model
        // holds. A tick set on one of them is then visible to the picker, and the other way round.
        return QEVForumModel::shareForumModel()->forumArray();
    }
    static QEVShareClassCell* rowOf(QEVShareClassViewController* picker, int row)
    {
        // Row 0 is the "全部" row, so the board at index i sits in row i + 1. The cast is unchecked
        // and relies on the picker's table holding only this cell type.
        return static_cast<QEVShareClassCell*>(picker->table()->cellForRowAtIndexPath({0, row}));
    }
    //! A finger on the row, as the user ticks it.
    static void tapRow(QEVShareClassViewController* picker, int row)
    {
        QEVShareClassCell* cell = rowOf(picker, row);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(cell, nullptr) << row;
        // The click goes to the cell's own button, so the button's wiring is tested along with the
        // tick.
        QTest::mouseClick(cell->selectButton(), Qt::LeftButton);
    }
    static void saveScreenshot(QWidget* widget, const QString& name)
    {
        const QString dir = falen::test::screenshotDirectory();
        widget->grab().save(dir + QLatin1Char('/') + name);
    }
};

} // namespace

TEST_F(ShareScreensTest, SummariesNameTheWholeClass)
{
    // "all" is passed to the picker's summary only; the composer's summary takes just the list.
    struct Case {
        QStringList ticked;
        bool all;
        QString picker;
        QString composer;
    };
    // The flag changes the picker's text only for a single board, which gains "全部一个班级". With
    // several boards the wording is the same either way: the first name, then the count, with
    // "..." between them in the picker and none in the composer. A single board without a name
    // gives an empty summary, just like an empty list.
    const Case cases[] = {
        {{}, false, QString(), QString()},
        {{QStringLiteral("一年级(1)班")}, false, QStringLiteral("一年级(1)班"),
         QStringLiteral("一年级(1)班")},
        {{QStringLiteral("一年级(1)班")}, true, QStringLiteral("一年级(1)班全部一个班级"),
         QStringLiteral("一年级(1)班")},
        {{QStringLiteral("一年级(1)班"), QStringLiteral("二年级(3)班"), QStringLiteral("三班")},
         true, QStringLiteral("一年级(1)班...等3个班级"), QStringLiteral("一年级(1)班等3个班级")},
        {{QStringLiteral("A"), QStringLiteral("B")}, false, QStringLiteral("A...等2个班级"),
         QStringLiteral("A等2个班级")},
        {{QString()}, false, QString(), QString()},
    };
    for (const Case& c : cases) {
        ForumList ticked;
        // Every board gets id 1, since the summaries depend on names and count alone.
        for (const QString& name : c.ticked)
            ticked << board(1, name);
        EXPECT_EQ(QEVShareClassViewController::summaryText(ticked, c.all), c.picker)
            << c.ticked.join(',').toStdString();
        EXPECT_EQ(QEVShareViewController::summaryText(ticked), c.composer)
            << c.ticked.join(',').toStdString();
    }
}

TEST_F(ShareScreensTest, PickerTicksAllOneByOneAndHandsBackTheChoice)
{
    const ForumList boards = giveBoards(
        {QStringLiteral("一年级(1)班"), QStringLiteral("一年级(2)班"), QStringLiteral("二年级(1)班")});
    // Ticks of an earlier visit are gone when the picker opens.
    boards[1]->isChecked = true;
    auto* picker = push(new QEVShareClassViewController());
    ForumList handed;
    int calls = 0;
    // The block holds references to the locals above, so the confirm click must happen before this
    // test returns. The counter would reveal a choice handed back twice.
    picker->setSelectedBlock([&](const ForumList& forums) {
        handed = forums;
        ++calls;
    });
    EXPECT_EQ(picker->title(), QStringLiteral("选择班级"));
    EXPECT_FALSE(boards[1]->isChecked);
    // Three boards plus the "全部" row.
    ASSERT_EQ(picker->table()->visibleCells().size(), 4);
    EXPECT_EQ(rowOf(picker, 0)->nameLabel()->text(), QStringLiteral("全部"));
    EXPECT_EQ(rowOf(picker, 3)->nameLabel()->text(), QStringLiteral("二年级(1)班"));

    tapRow(picker, 0);
    EXPECT_TRUE(picker->isAllSelected());
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(rowOf(picker, row)->isChecked()) << row;
    EXPECT_EQ(picker->selectedLabel()->text(), QStringLiteral("一年级(1)班...等3个班级"));
    saveScreenshot(window.get(), QStringLiteral("share-class-picker.png"));

    // One board off: "全部" follows at the reload; all on again one by one ticks it.
    tapRow(picker, 2);
    // The cell is looked up again after each tap instead of being kept in a variable, because a
    // reload may put another cell in the row.
    EXPECT_FALSE(rowOf(picker, 0)->isChecked());
    // Row 2 is the second board, so the first one is still ticked and still leads the text; only
    // the count drops from 3 to 2.
    EXPECT_EQ(picker->selectedLabel()->text(), QStringLiteral("一年级(1)班...等2个班级"));
    tapRow(picker, 2);
    EXPECT_TRUE(rowOf(picker, 0)->isChecked());
    // All three boards are ticked at this point, so this tap clears them all. Rows 3 and 1 are
    // then ticked in that order, yet the summary names the board of row 1: the choice follows the
    // board list, not the order of the taps.
    tapRow(picker, 0);
    tapRow(picker, 3);
    tapRow(picker, 1);
    EXPECT_EQ(picker->selectedLabel()->text(), QStringLiteral("一年级(1)班...等2个班级"));

    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(calls, 1);
    // Rows 1 and 3 stand for ids 101 and 103, again in list order although row 3 was tapped first.
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0]->forumId, 101);
    EXPECT_EQ(handed[1]->forumId, 103);
    // Confirming also closes the picker.
    EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(ShareScreensTest, PickerWithOneOrNoBoard)
{
    giveBoards({QStringLiteral("一年级(1)班")});
    auto* picker = push(new QEVShareClassViewController());
    // With a single board, ticking it already means everything is ticked, so the "全部" row follows
    // and the summary takes its "全部一个班级" form.
    tapRow(picker, 1);
    EXPECT_TRUE(rowOf(picker, 0)->isChecked());
    EXPECT_EQ(picker->selectedLabel()->text(), QStringLiteral("一年级(1)班全部一个班级"));
    // The first picker is popped and deleted before the board list is replaced, so it never sees
    // its boards vanish.
    nav->popViewController(false);
    flushDeletes();

    giveBoards({});
    picker = push(new QEVShareClassViewController());
    // The optional tells a block called with an empty list from a block that was never called.
    std::optional<ForumList> handed;
    picker->setSelectedBlock([&](const ForumList& forums) { handed = forums; });
    ASSERT_EQ(picker->table()->visibleCells().size(), 1);
    // With no boards behind it, the "全部" row does not stay ticked: nothing selected must not count
    // as everything selected.
    tapRow(picker, 0);
    EXPECT_FALSE(rowOf(picker, 0)->isChecked());
    EXPECT_EQ(picker->selectedLabel()->text(), QString());
    // Confirming is not blocked by an empty choice; the block still gets its call, and it is the
    // composer that has to turn the empty list down.
    picker->confirmButtonPressed();
    ASSERT_TRUE(handed.has_value());
    EXPECT_TRUE(handed->isEmpty());
}

TEST_F(ShareScreensTest, ComposerSummaryIdsAndHints)
{
    const ForumList boards = giveBoards(
        {QStringLiteral("一年级(1)班"), QStringLiteral("一年级(2)班"), QStringLiteral("二年级(1)班")});
    auto* composer = push(new QEVShareViewController(QStringLiteral("http://portal.falen.test/n/1"),
                                                     QStringLiteral("春季运动会"),
                                                     QStringLiteral("pubShare")));
    EXPECT_EQ(composer->placeHolderLabel()->text(), QStringLiteral("说点什么"));
    // The test passes the chosen list in directly, so the composer is checked without opening a
    // picker.
    composer->updateSelectedLabel({boards[0]});
    EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(1)班"));
    EXPECT_EQ(composer->sharedForumIds(), QStringLiteral("101"));
    composer->updateSelectedLabel(boards);
    EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(1)班等3个班级"));
    // The ids are joined by commas in list order, with no spaces; a single board gives the bare
    // id.
    EXPECT_EQ(composer->sharedForumIds(), QStringLiteral("101,102,103"));

    QTest::keyClicks(composer->textView(), QStringLiteral("a"));
    EXPECT_EQ(composer->placeHolderLabel()->text(), QString());
    QTest::keyClick(composer->textView(), Qt::Key_Backspace);
    // The hint that returns after the text is erased ends in "...", while the one shown at first
    // does not. They are two different texts, and both are checked exactly.
    EXPECT_EQ(composer->placeHolderLabel()->text(), QStringLiteral("说点什么..."));
    typeText(composer->textView(), QStringLiteral("一起来参加吧"));
    saveScreenshot(window.get(), QStringLiteral("share-composer.png"));

    // Nothing chosen (the picker handed back an empty list): nothing is sent.
    composer->updateSelectedLabel({});
    // An empty list replaces the earlier choice of three boards, so no old id is left over to be
    // sent.
    EXPECT_EQ(composer->sharedForumIds(), QString());
    EXPECT_EQ(composer->selectedLabel()->text(), QString());
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    EXPECT_EQ(shownNote(composer), QStringLiteral("未选择联系人"));
    // The refused send must leave the typed comment in place, so that the user can choose a class
    // and try again.
    EXPECT_EQ(composer->textView()->toPlainText(), QStringLiteral("一起来参加吧"));

    // The board row opens the picker.
    composer->didSelectRowAtIndexPath(composer->table(), {0, 0});
    flushDeletes();
    EXPECT_NE(qobject_cast<QEVShareClassViewController*>(nav->topViewController()), nullptr);
}

TEST_F(ShareScreensTest, AnswersThatAreNoSuccessKeepTheComment)
{
    LocalHttpServer server;
    // The service does answer this path, but with a body that is not JSON. This covers an answer
    // that arrives and cannot be read, as opposed to none at all.
    server.setBody(QStringLiteral("/flapi/forum/addpubshare.do"), QByteArrayLiteral("<html>busy"));
    const ForumList boards = giveBoards({QStringLiteral("一年级(1)班")});
    struct Case {
        QString httpBase;
        const char* why;
    };
    const Case cases[] = {
        {server.url(QString()).toString(), "an answer that is not JSON"},
        // Nothing listens on port 1.
        {QStringLiteral("http://127.0.0.1:1"), "no answer"},
    };
    for (const Case& c : cases) {
        // The base address is switched for each row before the send, so the same steps run against
        // both kinds of failure.
        FalenConfig::instance().set(QStringLiteral("server/httpBase"), c.httpBase);
        auto* composer = push(new QEVShareViewController(
            QStringLiteral("http://portal.falen.test/n/1"), QStringLiteral("春季运动会"),
            QStringLiteral("pubShare")));
        composer->updateSelectedLabel(boards);
        // The blanks and the line break are there on purpose: after the send the field holds "报名了"
        // alone, so the comment is trimmed even when sharing fails.
        typeText(composer->textView(), QStringLiteral("  报名了 \n"));
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        // The answer comes back asynchronously, so the test polls for the failure note for up to
        // ten seconds instead of checking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownNote(composer) == QStringLiteral("分享失败"); },
                                    10000))
            << c.why;
        EXPECT_EQ(composer->textView()->toPlainText(), QStringLiteral("报名了")) << c.why;
        EXPECT_EQ(composer->selectedLabel()->text(), QStringLiteral("一年级(1)班")) << c.why;
        // Each row gets a composer of its own, so a note or a comment from one failure cannot
        // satisfy the checks of the next.
        nav->popViewController(false);
        flushDeletes();
    }
}

TEST_F(ShareScreensTest, SharePageKinds)
{
    giveBoards({QStringLiteral("一年级(1)班")});
    // shareInfo is what the page answers when asked for its link, and appShare picks the
    // constructor. title and url are what both the share page and the composer must then carry.
    struct Case {
        bool appShare;
        QVariant shareInfo;
        bool shareButton;
        QString title;
        QString url;
    };
    const QString opened = portal(QStringLiteral("/apps/res/7")).toString();
    // An empty or missing answer removes the share button, while any other text keeps it, even
    // text that cannot be parsed. A number as title becomes text, so 12 gives "12".
    const Case cases[] = {
        // The page names its link.
        {true, QStringLiteral(R"({"title":"古诗朗读","url":"http://portal.falen.test/s/7","n":1})"),
         true, QStringLiteral("古诗朗读"), QStringLiteral("http://portal.falen.test/s/7")},
        {true, QStringLiteral(R"({"title":12})"), true, QStringLiteral("12"), QStringLiteral("")},
        // Not JSON: still shareable, with no title or link.
        {true, QStringLiteral("oops"), true, QString(), QString()},
        // Nothing: the plain menu.
        {true, QStringLiteral(""), false, QString(), QString()},
        {true, QVariant(), false, QString(), QString()},
        // A news item keeps what its opener gave, whatever the page says.
        {false, QStringLiteral(R"({"title":"别的","url":"http://x.test/"})"), true,
         QStringLiteral("春季运动会"), opened},
    };
    for (const Case& c : cases) {
        // The app kind starts with a request only and learns title and link from the page; the
        // news kind is given both by its opener.
        QEVShareWebViewController* page =
            c.appShare ? new QEVShareWebViewController(QEVURLRequest{QUrl(opened)})
                       : new QEVShareWebViewController(opened, QStringLiteral("春季运动会"));
        push(page);
        QEVScriptedWebView* view = pageOf(page);
        // No button while the page loads.
        EXPECT_EQ(page->navigationRightItem(), nullptr);
        // The scripted answers must be in place before finishLoad, because they are what the page
        // finds once the load ends.
        view->setPage(QUrl(opened), {QStringLiteral("资源"), QStringLiteral("complete"), {}, c.shareInfo});
        view->finishLoad();
        settle();
        // The screen's own title always follows the page, even for a news item whose share title
        // stays "春季运动会".
        EXPECT_EQ(page->title(), QStringLiteral("资源"));
        EXPECT_EQ(page->shareTitle(), c.title);
        // QString compares null and empty as equal, so the check above cannot tell them apart.
        // This one makes sure an unreadable answer leaves the title null.
        EXPECT_EQ(page->shareTitle().isNull(), c.title.isNull());
        EXPECT_EQ(page->shareURLString(), c.url);
        ASSERT_NE(page->navigationRightItem(), nullptr);
        Q_EMIT page->navigationRightItem()->triggered();
        QEVWebActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        // The menu opens in every row; only the share entry depends on the case.
        EXPECT_EQ(sheet->itemButton(QEVShareWebViewController::ShareToForum) != nullptr,
                  c.shareButton);
        EXPECT_EQ(sheet->itemButton(0), nullptr);
        if (c.shareButton) {
            sheet->itemButton(QEVShareWebViewController::ShareToForum)->click();
            flushDeletes();
            auto* composer = qobject_cast<QEVShareViewController*>(nav->topViewController());
            ASSERT_NE(composer, nullptr);
            EXPECT_EQ(composer->shareTitle(), c.title);
            EXPECT_EQ(composer->shareUrlString(), c.url);
            // The share type tells the two kinds apart later on: "appShare" for a link named by
            // the page, "pubShare" for a news item.
            EXPECT_EQ(composer->shareType(), c.appShare ? QStringLiteral("appShare")
                                                        : QStringLiteral("pubShare"));
            EXPECT_TRUE(composer->hidesBottomBarWhenPushed());
            nav->popViewController(false);
        } else {
            sheet->cancel();
        }
        // The closed sheet or composer is deleted here, so that the next shownSheet call finds the
        // new sheet and not the old one.
        flushDeletes();
        // A failed load has nothing to share, but its menu still reloads.
        view->reload();
        // The page was shareable a moment ago in most rows, so this also shows that a failed
        // reload drops the share entry gained from the earlier load.
        view->failLoad();
        settle();
        ASSERT_NE(page->navigationRightItem(), nullptr);
        Q_EMIT page->navigationRightItem()->triggered();
        sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->itemButton(QEVShareWebViewController::ShareToForum), nullptr);
        EXPECT_NE(sheet->itemButton(3), nullptr);
        sheet->cancel();
        flushDeletes();
        nav->popViewController(false);
        flushDeletes();
    }
}
