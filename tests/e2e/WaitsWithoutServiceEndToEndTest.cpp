// Every screen that waits for the service ends its wait when no answer can come: with the
// service stopped each says "没有连接网络" at once and keeps what the parent typed, and with the
// service leaving a request unanswered each says "网络请求超时" once the wait runs out.
#include "AppEndToEndTest.h"

#include "model/QEVReplyWait.h"
#include "model/models/QEVFavoriteModel.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"
#include "screens/favorite/QEVFavoriteViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "screens/settings/QEVModifySignViewController.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/tips/QEVCourseTableViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/QuietCheck.h"

#include <QPlainTextEdit>

namespace {

const QString kNotConnected = QString::fromUtf8(QEVReplyWait::kNotConnectedText);
const QString kTimedOut = QString::fromUtf8(QEVReplyWait::kTimeoutText);

//! The note a screen (or the window) shows, once it shows `text`.
bool saysSo(QWidget* where, const QString& text)
{
    return QTest::qWaitFor([&] { return falen::test::shownNote(where) == text; }, 10000);
}

} // namespace

namespace falen::test {

class WaitsWithoutServiceTest : public AppEndToEndTest {
protected:
    QEVNavigationViewController* campus() const { return stackOf(0); }
    QEVMessageViewController* list() const { return conversationList(m_delegate.get()); }
    template <typename Screen> Screen* topOf(QEVNavigationViewController* stack) const
    {
        QCoreApplication::processEvents();
        flushDeletes();
        return qobject_cast<Screen*>(stack->topViewController());
    }
    void backTo(QEVNavigationViewController* stack, int depth)
    {
        while (stack->viewControllers().size() > depth) {
            tap(stack->navigationBar()->leftWidget());
            m_animations->runPending();
            flushDeletes();
        }
    }

    //! "收藏" from the menu of the chat's newest bubble.
    void saveNewestBubble(QEVChatViewController* chat)
    {
        QEVChatMessageView* row = chat->rowViewAt(int(chat->messageItems().size()) - 1);
        ASSERT_NE(row, nullptr);
        longPress(row->bgBubbleButton());
        QEVButton* save = menuButton(QStringLiteral("收藏"));
        ASSERT_NE(save, nullptr);
        tap(save);
    }
    //! The address book from the 校园 bar, then "刷新" from its menu, confirmed.
    QEVContactsViewController* refreshAddressBook()
    {
        tap(campus()->navigationBar()->rightWidget());
        auto* book = topOf<QEVContactsViewController>(campus());
        if (!book)
            return nullptr;
        tap(campus()->navigationBar()->rightWidget());
        tap(book->popViewController()->table()->cellForRowAtIndexPath({0, 0}), QPoint(70, 22));
        if (QEVAlertView::visibleAlerts().size() != 1)
            return nullptr;
        tap(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
        return book;
    }
    //! From the address book: the classmate's parent's profile, "修改备注名", `alias` typed and
    //! "确定" tapped.
    QEVContactAliasModifyController* renameClassmate(QEVContactsViewController* book,
                                                     const QString& alias)
    {
        int section = 0;
        while (section < book->sections().size()
               && book->sections().at(section).sectionName != QStringLiteral("同班家长"))
            ++section;
        if (section == book->sections().size())
            return nullptr;
        tap(book->table()->cellForRowAtIndexPath({section, 0}), QPoint(200, 27));
        auto* profile = topOf<QEVContactDetailViewController>(campus());
        if (!profile)
            return nullptr;
        auto* nameRow =
            qobject_cast<QEVContactDetailCell*>(profile->table()->cellForRowAtIndexPath({0, 0}));
        if (!nameRow)
            return nullptr;
        tap(nameRow->modifyAliasButton());
        QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
        if (!sheet)
            return nullptr;
        tap(sheet->buttonAt(0));
        auto* remark = topOf<QEVContactAliasModifyController>(campus());
        if (!remark)
            return nullptr;
        QLineEdit* field = remark->textFieldCell()->textField();
        field->clear();
        for (const QChar c : alias)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        tap(campus()->navigationBar()->rightWidget());
        return remark;
    }
    //! The course table from the shortcut bar.
    QEVCourseTableViewController* openCourseTable()
    {
        QWidget* shortcut = list()->shortcutBarView()->items().at(3)->button();
        WindowPointer(shortcut).tap(shortcut);
        m_animations->runPending();
        return topOf<QEVCourseTableViewController>(campus());
    }
    //! The class of the right-hand button of the course table on top of 校园 chosen again from
    //! its pop-down: that course table, or null when none is on top.
    QEVCourseTableViewController* chooseFirstClass()
    {
        auto* screen = topOf<QEVCourseTableViewController>(campus());
        if (!screen)
            return nullptr;
        QWidget* button = campus()->navigationBar()->rightWidget();
        if (!button) {
            ADD_FAILURE() << "the course table has no right-hand button";
            return screen;
        }
        tap(button);
        QEVSelectGroupPopViewController* pop = screen->selectPopViewController();
        if (!pop->isOpen()) {
            ADD_FAILURE() << "the class pop-down did not open";
            return screen;
        }
        tap(pop->table(), QPoint(40, 20));
        return screen;
    }
    //! A row of the "我" tab's first screen.
    template <typename Screen> Screen* openMeRow(const QEVIndexPath& row)
    {
        tapTab(4);
        m_animations->runPending();
        auto* me = qobject_cast<QEVMeViewController*>(stackOf(4)->viewControllers().value(0));
        if (!me)
            return nullptr;
        backTo(stackOf(4), 1);
        QEVTableViewCell* cell = me->table()->cellForRowAtIndexPath(row);
        if (!cell)
            return nullptr;
        tap(cell, QPoint(100, cell->height() / 2));
        m_animations->runPending();
        return topOf<Screen>(stackOf(4));
    }
    //! The child's motto set to `text` from the child profile, "确定" tapped.
    QEVModifySignViewController* editMotto(const QString& text)
    {
        auto* profile = openMeRow<QEVUserChildViewController>({0, 0});
        if (!profile)
            return nullptr;
        QEVTableViewCell* cell = profile->table()->cellForRowAtIndexPath({1, 0});
        if (!cell)
            return nullptr;
        tap(cell, QPoint(100, cell->height() / 2));
        m_animations->runPending();
        auto* editor = topOf<QEVModifySignViewController>(stackOf(4));
        if (!editor)
            return nullptr;
        editor->contentTextView()->clear();
        typeText(editor->contentTextView(), text);
        tapBarButton(editor);
        return editor;
    }
    //! The class circle's feed, pulled.
    QEVTopicListViewController* pullFeed()
    {
        tapTab(1);
        m_animations->runPending();
        auto* feed = topOf<QEVTopicListViewController>(stackOf(1));
        if (!feed)
            return nullptr;
        QEVTableView* table = feed->table();
        drag(table, QPoint(table->width() / 2, 10), QPoint(table->width() / 2, 320));
        return feed;
    }
};

// The service stops after the sign-in. Each screen that would wait for it says at once why it
// cannot, keeps what the parent typed and shows what is stored; none is left waiting.
TEST_F(WaitsWithoutServiceTest, WithTheServiceStoppedEachScreenSaysWhyAtOnce)
{
    QEVMessageViewController* conversations = signedInConversationList();
    ASSERT_NE(conversations, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), 3002,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    QEVChatViewController* chat = openChatAfterGreeting(conversations, *other);
    ASSERT_NE(chat, nullptr);
    m_server->stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                10000));

    const auto notWaiting = [](QWidget* screen) {
        const QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
        return !hud || hud->mode() == QEVProgressHUD::Mode::Note;
    };
    const struct {
        const char* name;
        //! Opens the screen and does what the parent does; where the word shows.
        std::function<QWidget*()> act;
        //! What must be as the parent left it, or as the store holds it.
        std::function<bool()> kept;
    } screens[] = {
        {"收藏 from a chat's menu",
         [&]() -> QWidget* {
             saveNewestBubble(chat);
             return chat;
         },
         [&] { return campus()->topViewController() == chat; }},
        {"通讯录 → 刷新",
         [&]() -> QWidget* {
             backTo(campus(), 1);
             return refreshAddressBook() ? window() : nullptr;
         },
         [&] {
             auto* book = topOf<QEVContactsViewController>(campus());
             return book && notWaiting(book);
         }},
        {"修改备注名 → 确定",
         [&]() -> QWidget* {
             auto* book = topOf<QEVContactsViewController>(campus());
             return book ? renameClassmate(book, QStringLiteral("华华爸爸")) : nullptr;
         },
         [&] {
             auto* remark = topOf<QEVContactAliasModifyController>(campus());
             return remark && notWaiting(remark)
                 && remark->textFieldCell()->textField()->text() == QStringLiteral("华华爸爸");
         }},
        // The notes of the screens opened here are over before they settle; their lasting
        // words are what is kept.
        {"课程表 first opened",
         [&]() -> QWidget* {
             backTo(campus(), 1);
             openCourseTable();
             return nullptr;
         },
         [&] {
             auto* table = topOf<QEVCourseTableViewController>(campus());
             return table && table->noteText() == kNotConnected;
         }},
        {"课程表 class chosen from the right-hand button",
         [&]() -> QWidget* { return chooseFirstClass(); },
         [&] {
             auto* table = topOf<QEVCourseTableViewController>(campus());
             return table && notWaiting(table) && table->noteText() == kNotConnected;
         }},
        {"班级圈 opened",
         [&]() -> QWidget* {
             backTo(campus(), 1);
             tapTab(1);
             m_animations->runPending();
             return nullptr;
         },
         [&] {
             // Nothing was stored: the empty feed says why instead of reading as "none".
             auto* feed = topOf<QEVTopicListViewController>(stackOf(1));
             return feed && notWaiting(feed) && feed->emptyNoteText() == kNotConnected;
         }},
        {"班级圈 pulled",
         [&]() -> QWidget* {
             QCoreApplication::processEvents();
             m_timeline->advance(2000);
             return pullFeed() ? window() : nullptr;
         },
         [&] {
             auto* feed = topOf<QEVTopicListViewController>(stackOf(1));
             return feed && !feed->isRefreshing() && feed->emptyNoteText() == kNotConnected;
         }},
        {"我的收藏",
         [&]() -> QWidget* {
             openMeRow<QEVFavoriteViewController>({1, 1});
             m_timeline->advance(QEVFavoriteModel::kOfflinePageDelayMs);
             return nullptr;
         },
         [&] {
             auto* favourites = topOf<QEVFavoriteViewController>(stackOf(4));
             return favourites && favourites->emptyNoteText() == kNotConnected;
         }},
        {"成长宣言 → 确定",
         [&]() -> QWidget* {
             QEVModifySignViewController* editor = editMotto(QStringLiteral("每天进步一点点"));
             if (!editor
                 || !QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }))
                 return nullptr;
             // Said in an alert, as the editor says a refusal.
             EXPECT_EQ(QEVAlertView::visibleAlerts().constFirst()->message(), kNotConnected);
             tap(QEVAlertView::visibleAlerts().constFirst()->buttonAt(0));
             return nullptr;
         },
         [&] {
             auto* editor = topOf<QEVModifySignViewController>(stackOf(4));
             return editor && !editor->pendingText()
                 && editor->contentTextView()->toPlainText() == QStringLiteral("每天进步一点点");
         }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        QWidget* where = screen.act();
        if (where) {
            EXPECT_TRUE(saysSo(where, kNotConnected));
        }
        EXPECT_TRUE(screen.kept());
    }
    EXPECT_NE(QEVContactDataHandler::handler()->getContact(3002)->alias, QStringLiteral("华华爸爸"));
    EXPECT_EQ(QEVSetting::sharedSetting()->signature(), QStringLiteral("天天向上"));
}

// The service takes the requests and never answers them: each wait runs out with its word over
// what the screen kept, and a course table that never came shows no lessons.
TEST_F(WaitsWithoutServiceTest, UnansweredRequestsEndWithATimeout)
{
    ASSERT_NO_FATAL_FAILURE(startServer(
        demoFixturePath(), {QStringLiteral("--unanswered"), QStringLiteral("0x1127"),
                            QStringLiteral("--unanswered"), QStringLiteral("0x1245"),
                            QStringLiteral("--unanswered"), QStringLiteral("0x1271")}));
    // A request given up on starts the connection again at once, each time: every wait below
    // runs on a connection of its own rather than into the end of one held back. The other
    // replies, answered while the finger's time jumps, are never taken for overdue.
    FalenConfig::instance().set(QStringLiteral("server/unansweredRestartMs"), QStringLiteral("1"));
    FalenConfig::instance().set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("600000"));
    ASSERT_NE(signedInConversationList(), nullptr);
    // The child's classes, which the course table's button offers, come with the sign-in.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !QEVSQLiteHandler::handler().queryParentInfo().isEmpty(); }, 10000));

    const struct {
        const char* name;
        std::function<QWidget*()> act;
        std::function<bool(QWidget*)> kept;
    } screens[] = {
        {"课程表",
         [&]() -> QWidget* { return openCourseTable(); },
         [&](QWidget* screen) {
             auto* table = qobject_cast<QEVCourseTableViewController*>(screen);
             return table && table->noteText() == kTimedOut
                 && table->courses() == QEVCourseTableRules::emptyTable();
         }},
        {"课程表 class chosen from the right-hand button",
         [&]() -> QWidget* { return chooseFirstClass(); },
         [&](QWidget* screen) {
             auto* table = qobject_cast<QEVCourseTableViewController*>(screen);
             const QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
             return table && table->noteText() == kTimedOut
                 && (!hud || hud->mode() == QEVProgressHUD::Mode::Note);
         }},
        {"修改备注名 → 确定",
         [&]() -> QWidget* {
             backTo(campus(), 1);
             tap(campus()->navigationBar()->rightWidget());
             auto* book = topOf<QEVContactsViewController>(campus());
             return book ? renameClassmate(book, QStringLiteral("华华爸爸")) : nullptr;
         },
         [&](QWidget* screen) {
             auto* remark = qobject_cast<QEVContactAliasModifyController*>(screen);
             return remark && campus()->topViewController() == remark
                 && remark->textFieldCell()->textField()->text() == QStringLiteral("华华爸爸");
         }},
        {"我的收藏",
         [&]() -> QWidget* {
             backTo(campus(), 1);
             return openMeRow<QEVFavoriteViewController>({1, 1});
         },
         [&](QWidget* screen) {
             auto* favourites = qobject_cast<QEVFavoriteViewController*>(screen);
             return favourites && favourites->emptyNoteText() == kTimedOut;
         }},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        // A request given up on may start the connection again: the next one waits for it.
        m_timeline->advance(1500);
        ASSERT_TRUE(QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); },
                                    10000));
        QWidget* where = screen.act();
        ASSERT_NE(where, nullptr);
        m_timeline->advance(QEVReplyWait::kDefaultTimeoutMs + 100);
        EXPECT_TRUE(saysSo(where, kTimedOut));
        EXPECT_TRUE(screen.kept(where));
    }
}

} // namespace falen::test
