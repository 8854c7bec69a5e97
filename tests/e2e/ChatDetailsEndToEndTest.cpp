// Chat details of the running client against the local service: a conversation with two people
// is renamed on this phone, saved to the address book as a group, and a message to that group
// reaches its members through the service.
#include "EndToEndTest.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroup.h"
#include "entity/QEVTopicMulti.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/contacts/QEVGroupsListViewController.h"
#include "screens/message/QEVChatDetailViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVModifyTopicTitleViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "model/QEVReplyWait.h"
#include "model/models/QEVConversationListBuilder.h"
#include "ui/QEVActionSheet.h"
#include "support/TestSupport.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using falen::devserver::test::RawClient;
using falen::test::EndToEndTest;
using falen::test::flushDeletes;

namespace {

constexpr qint64 kParent = 3001;
constexpr qint64 kOtherParent = 3002;
constexpr qint64 kTeacher = 2001;

class ChatDetailsEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::schoolFixturePath()));
    }

    //! The demo parent signs in on the sign-in screen, which downloads the address book.
    void signIn() {
        launch();
        ASSERT_NE(signInScreen(), nullptr);
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
    }

    //! The client ends; the conversation the parent started with the other parent and the
    //! teacher in an earlier session is in its store with its first message; then it starts
    //! again and signs in by itself.
    void restartWithAConversationOfTwo() {
        m_delegate.reset();
        flushDeletes();
        QEVMessageHandler::resetForTesting();
        resetDataHandlers();
        QEVSQLiteHandler::resetForTesting();
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        ASSERT_TRUE(store.setUserDBWithUserId(kParent));
        QEVTopicMulti topic(-1, {kOtherParent, kTeacher});
        topic.mTopicTilte = QStringLiteral("张华爸爸等");
        topic.mCreateTime = topic.mLatestRecTime = QEVClock::now();
        const std::optional<qint64> id = store.insertTopicWithTopic(topic);
        ASSERT_TRUE(id);
        ASSERT_TRUE(store.insertTopicReceiverInfoWithTopicId(*id, kOtherParent));
        ASSERT_TRUE(store.insertTopicReceiverInfoWithTopicId(*id, kTeacher));
        QEVMessage first;
        first.mSenderId = kParent;
        first.mTopicId = *id;
        first.mType = MessageContentType::Text;
        first.mContent = QStringLiteral("周末一起去图书馆吧");
        first.msgtype = 2;
        first.mRecvTime = QEVClock::now();
        ASSERT_TRUE(store.insertMessageWithMessage(first));
        QEVSQLiteHandler::resetForTesting();
        launch();
        ASSERT_TRUE(m_delegate->isMainPageRoot());
        ASSERT_TRUE(
            QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); }, 10000));
    }

    //! The first tab's stack, its conversation list, and the row of the conversation of two.
    struct Scene {
        QEVNavigationViewController* nav = nullptr;
        QEVMessageViewController* list = nullptr;
        QEVTopicCell* row = nullptr;
    };
    //! Signed in, then started again with the conversation of two, until the list shows it.
    void startWithAConversationOfTwo(Scene& scene) {
        signIn();
        restartWithAConversationOfTwo();
        scene.nav = firstTab();
        ASSERT_NE(scene.nav, nullptr);
        scene.list =
            qobject_cast<QEVMessageViewController*>(scene.nav->viewControllers().value(0));
        ASSERT_NE(scene.list, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (scene.row = rowOfKind(scene.list, TopicReceiverType::MultiContact)) != nullptr;
        }));
    }

    QEVNavigationViewController* firstTab() const {
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        return shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                     : nullptr;
    }
    //! The conversation rows the list's table shows now.
    static QList<QEVTopicCell*> visibleRows(QEVMessageViewController* list) {
        QCoreApplication::processEvents();
        QList<QEVTopicCell*> rows;
        for (QEVTableViewCell* cell : list->table()->visibleCells()) {
            auto* row = qobject_cast<QEVTopicCell*>(cell);
            if (row && row->topic())
                rows << row;
        }
        return rows;
    }
    //! The row of the conversation of a kind, as the list's table has it now.
    static QEVTopicCell* rowOfKind(QEVMessageViewController* list, qint16 receiverType) {
        for (QEVTopicCell* row : visibleRows(list)) {
            if (row->topic()->mReceiverType == receiverType)
                return row;
        }
        return nullptr;
    }
    //! The row of a conversation, as the list's table has it now.
    static QEVTopicCell* rowOfTopic(QEVMessageViewController* list, qint64 topicId) {
        for (QEVTopicCell* row : visibleRows(list)) {
            if (row->topic()->mTopicId == topicId)
                return row;
        }
        return nullptr;
    }
    static QEVTableViewCell* detailRow(QEVChatDetailViewController* details,
                                       ChatDetailRowType type) {
        const QList<ChatDetailSection>& sections = details->sections();
        for (int s = 0; s < sections.size(); ++s) {
            for (int r = 0; r < sections.at(s).size(); ++r) {
                if (sections.at(s).at(r).contentType == type)
                    return details->table()->cellForRowAtIndexPath({s, r});
            }
        }
        return nullptr;
    }
    void tap(QWidget* widget, QPoint at = QPoint(100, 22)) {
        ASSERT_NE(widget, nullptr);
        EndToEndTest::tap(widget, at);
        QCoreApplication::processEvents();
        flushDeletes();
    }
    //! The conversations of the list's pinned section, as "kind:title", once the list rests.
    static QStringList pinnedRows(QEVMessageViewController* list) {
        QStringList rows;
        for (const QEVConversationSection& section : list->sections()) {
            if (section.type != ConversationSectionType::Pinned)
                continue;
            for (const QEVConversationRow& row : section.rows) {
                if (row.topic)
                    rows << QStringLiteral("%1:%2").arg(row.topic->mReceiverType).arg(
                        row.topic->mTopicTilte);
            }
        }
        rows.sort();
        return rows;
    }
    //! Whether the list, rebuilt, shows `pinned` (sorted) in its pinned section.
    static bool showsPinned(QEVMessageViewController* list, const QStringList& pinned) {
        return QTest::qWaitFor(
            [&] { return !list->builder()->hasWork() && pinnedRows(list) == pinned; }, 10000);
    }
    //! "置顶" or "取消置顶" from the long-press sheet of `row`; the sheet's titles (none, with
    //! a failure saying why, when there was no sheet to answer).
    QStringList pinFromSheet(QEVTopicCell* row) {
        // The menu is offered only while connected.
        if (!QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); }, 10000)) {
            ADD_FAILURE() << "not connected";
            return {};
        }
        longPress(row, QPoint(200, 30));
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        if (sheets.size() != 1) {
            ADD_FAILURE() << sheets.size() << " sheets after the long press";
            return {};
        }
        const QPointer<QEVActionSheet> sheet = sheets.first();
        const QStringList titles = sheet->buttonTitles();
        // The sheet slides up: the finger goes to its button once it is in its place.
        QWidget* last = sheet->buttonAt(int(titles.size()) - 1);
        if (!QTest::qWaitFor(
                [&] { return last->mapTo(sheet.data(), last->rect().bottomLeft()).y() + 1
                             == sheet->height(); },
                10000)) {
            ADD_FAILURE() << "the sheet did not come up";
            return {};
        }
        EndToEndTest::tap(sheet->buttonAt(1));
        // The sheet slides away before the choice is made, and covers the list until it has
        // gone: the next finger waits for that.
        if (!QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 10000)) {
            ADD_FAILURE() << "the sheet stayed after its button was tapped";
            return {};
        }
        flushDeletes();
        return titles;
    }

};

//! The next chat message pushed to a bare connection within the time, with its session type.
std::optional<std::pair<qint8, QString>> nextChatPush(RawClient& client) {
    for (int i = 0; i < 20; ++i) {
        std::optional<QEVMessagePacket> packet = client.next();
        if (!packet)
            return std::nullopt;
        if (packet->readShort() != 0x2103)
            continue;
        packet->readShort();
        packet->readLong();
        packet->readByte(); // one record
        packet->readLong();
        packet->readLong();
        const qint8 sessionType = packet->readByte();
        packet->readLong();
        const qint32 kind = packet->readInt();
        if (kind & 4)
            packet->readInt();
        packet->readLong();
        return std::pair{sessionType, QString::fromUtf8(packet->readData(packet->readInt()))};
    }
    return std::nullopt;
}

} // namespace

TEST_F(ChatDetailsEndToEndTest, RenamedSavedAsAGroupAndAMessageReachesItsMembers) {
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(startWithAConversationOfTwo(scene));
    auto& [nav, list, row] = scene;
    // Named after the first of its people the address book sorts.
    const QString startedTitle = row->topic()->mTopicTilte;
    EXPECT_TRUE(row->nameLabel()->text().startsWith(startedTitle));

    // List → chat → details (the chat's right bar button).
    tap(row, QPoint(200, 30));
    auto* chat = qobject_cast<QEVChatViewController*>(nav->topViewController());
    ASSERT_NE(chat, nullptr);
    tap(nav->navigationBar()->rightWidget(), QPoint(5, 5));
    auto* details = qobject_cast<QEVChatDetailViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return details->isAppeared(); }));
    EXPECT_FALSE(details->isPersonalType());

    // Renamed on this phone.
    tap(detailRow(details, ChatDetailRowType::SessionName));
    auto* rename = qobject_cast<QEVModifyTopicTitleViewController*>(nav->topViewController());
    ASSERT_NE(rename, nullptr);
    QLineEdit* field = rename->textField();
    EXPECT_EQ(field->text(), startedTitle);
    field->selectAll();
    for (const QChar c : QStringLiteral("周末活动群"))
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    tap(nav->navigationBar()->rightWidget(), QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->topViewController() == details; }));
    auto* name = qobject_cast<QEVSettingTitleContentSelectCell*>(
        detailRow(details, ChatDetailRowType::SessionName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->contentLabel()->text(), QStringLiteral("周末活动群"));
    EXPECT_EQ(chat->title(), QStringLiteral("周末活动群(2人)"));
    EXPECT_TRUE(details->grab().save(falen::test::screenshotDirectory() +
                                     QStringLiteral("/e2e-chat-details-renamed.png")));

    // Saved as a group: the service answers, the conversation becomes that group's.
    tap(detailRow(details, ChatDetailRowType::SaveToContacts));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return details->topic()->mReceiverType == TopicReceiverType::CustomGroup; }, 10000));
    const qint64 groupId = details->topic()->mReceiverId;
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(QEVAlertView::visibleAlerts().constLast()->message(),
              QStringLiteral("对话已保存至通讯录"));
    tap(QEVAlertView::visibleAlerts().constLast()->buttonAt(0));
    flushDeletes();
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    // A message to the group reaches the other parent, in the group's session.
    // Signed in before the message goes out, so the service finds the member online.
    const auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                              QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    tap(nav->navigationBar()->leftWidget(), QPoint(5, 5));
    ASSERT_EQ(nav->topViewController(), chat);
    QEVGrowingTextView* input = chat->inputBarView()->textView();
    input->setText(QStringLiteral("周六上午十点图书馆门口集合"));
    QTest::keyClick(input->internalTextView(), Qt::Key_Return);
    const auto pushed = nextChatPush(*other);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->first, SessionType::Group);
    EXPECT_EQ(pushed->second, QStringLiteral("周六上午十点图书馆门口集合"));

    // The group is in the address book under "群消息".
    tap(nav->navigationBar()->leftWidget(), QPoint(5, 5));
    ASSERT_EQ(nav->topViewController(), list);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QEVTopicCell* group = rowOfKind(list, TopicReceiverType::CustomGroup);
        return group && group->nameLabel()->text().startsWith(QStringLiteral("周末活动群"));
    }));
    tap(nav->navigationBar()->rightWidget(), QPoint(5, 5));
    auto* book = qobject_cast<QEVContactsViewController*>(nav->topViewController());
    ASSERT_NE(book, nullptr);
    QEVIndexPath groupsRow{-1, -1};
    for (int sec = 0; sec < book->sections().size(); ++sec) {
        const QList<QEVContactBasePtr>& items = book->sections().at(sec).items;
        for (int r = 0; r < items.size(); ++r) {
            if (items.at(r)->displayName() == QStringLiteral("群消息"))
                groupsRow = {sec, r};
        }
    }
    ASSERT_GE(groupsRow.section, 0);
    tap(book->table()->cellForRowAtIndexPath(groupsRow), QPoint(200, 27));
    auto* groups = qobject_cast<QEVGroupsListViewController*>(nav->topViewController());
    ASSERT_NE(groups, nullptr);
    QStringList names;
    for (const QEVContactBasePtr& item : groups->groupList()) {
        if (const auto group = std::dynamic_pointer_cast<QEVContactGroup>(item)) {
            if (group->groupId == groupId)
                names << group->groupName;
        }
    }
    EXPECT_EQ(names, QStringList{QStringLiteral("周末活动群")});
}

// "保存到通讯录" with the service stopped, leaving the request unanswered, and refusing it: each
// says why (at once, when the wait runs out, in the service's words), the wait ends and the
// conversation stays the one of several people. Answered again, the service saves it.
TEST_F(ChatDetailsEndToEndTest, SavingThatCannotGoSaysWhyAndTheConversationStays) {
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(startWithAConversationOfTwo(scene));
    QEVNavigationViewController* nav = scene.nav;
    tap(scene.row, QPoint(200, 30));
    tap(nav->navigationBar()->rightWidget(), QPoint(5, 5));
    auto* details = qobject_cast<QEVChatDetailViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->isAppeared(); }));
    const auto reconnected = [this] {
        return QTest::qWaitFor(
            [this] {
                m_timeline->advance(500);
                return QEVMessageHandler::handler()->isConnected();
            },
            20000);
    };

    const QString refusal = QStringLiteral("群组数量已达上限");
    const struct {
        const char* name;
        //! The service's faults; none: it stays stopped.
        std::optional<QStringList> restartWith;
        QString note;
        bool unanswered;
    } cases[] = {
        {"stopped", std::nullopt, QStringLiteral("没有连接网络"), false},
        {"unanswered", QStringList{QStringLiteral("--unanswered"), QStringLiteral("0x1225")},
         QStringLiteral("网络请求超时"), true},
        {"refused", QStringList{QStringLiteral("--refuse"), "0x1225:0x1226:1:" + refusal}, refusal,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server->stop();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                    10000));
        if (c.restartWith) {
            ASSERT_TRUE(m_server->restart(*c.restartWith));
            ASSERT_TRUE(reconnected());
        }
        tap(detailRow(details, ChatDetailRowType::SaveToContacts));
        if (c.unanswered) {
            ASSERT_TRUE(unanswered(0x1225));
            EXPECT_EQ(falen::test::shownNote(details), QStringLiteral("加载中..."));
            m_timeline->advance(QEVReplyWait::kDefaultTimeoutMs + 100);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return falen::test::shownNote(details) == c.note
                || falen::test::shownNote(window()) == c.note;
        }));
        EXPECT_NE(falen::test::shownNote(details), QStringLiteral("加载中..."));
        EXPECT_EQ(details->topic()->mReceiverType, TopicReceiverType::MultiContact);
    }

    m_server->stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                10000));
    ASSERT_TRUE(m_server->restart());
    ASSERT_TRUE(reconnected());
    tap(detailRow(details, ChatDetailRowType::SaveToContacts));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return details->topic()->mReceiverType == TopicReceiverType::CustomGroup; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }));
    EXPECT_EQ(QEVAlertView::visibleAlerts().constLast()->message(),
              QStringLiteral("对话已保存至通讯录"));
    tap(QEVAlertView::visibleAlerts().constLast()->buttonAt(0));
    flushDeletes();
}

// Three conversations pinned, the one of two people among them saved to the address book: it stays
// pinned as the group's, its pin one of the three (unpinned and pinned again like any other); the
// next start shows the same three.
TEST_F(ChatDetailsEndToEndTest, APinnedConversationSavedAsAGroupStaysPinned) {
    signIn();
    restartWithAConversationOfTwo();
    QEVNavigationViewController* nav = firstTab();
    ASSERT_NE(nav, nullptr);
    auto* list = qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0));
    ASSERT_NE(list, nullptr);
    QEVTopicCell* several = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (several = rowOfKind(list, TopicReceiverType::MultiContact)) != nullptr;
    }));
    const QString title = several->topic()->mTopicTilte;
    // The conversation of two and both with one contact pinned with a finger.
    QList<qint64> toPin{several->topic()->mTopicId};
    for (QEVTopicCell* row : visibleRows(list)) {
        if (row->topic()->mReceiverType == TopicReceiverType::Contact)
            toPin << row->topic()->mTopicId;
    }
    ASSERT_EQ(toPin.size(), 3);
    QStringList pinned;
    for (const qint64 topicId : toPin) {
        QEVTopicCell* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !list->builder()->hasWork() && (row = rowOfTopic(list, topicId)) != nullptr;
        }));
        pinned << QStringLiteral("%1:%2").arg(row->topic()->mReceiverType).arg(
            row->topic()->mTopicTilte);
        EXPECT_EQ(pinFromSheet(row), (QStringList{"删除", "置顶", "取消"}));
    }
    pinned.sort();
    ASSERT_TRUE(showsPinned(list, pinned)) << qPrintable(pinnedRows(list).join(' '));

    // Saved from its details: the group's conversation takes its pinned place.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !list->builder()->hasWork()
               && (several = rowOfTopic(list, toPin.first())) != nullptr;
    }));
    tap(several, QPoint(200, 30));
    ASSERT_NE(qobject_cast<QEVChatViewController*>(nav->topViewController()), nullptr);
    tap(nav->navigationBar()->rightWidget(), QPoint(5, 5));
    auto* details = qobject_cast<QEVChatDetailViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->isAppeared(); }));
    tap(detailRow(details, ChatDetailRowType::SaveToContacts));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return details->topic()->mReceiverType == TopicReceiverType::CustomGroup; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVAlertView::visibleAlerts().isEmpty(); }));
    tap(QEVAlertView::visibleAlerts().constLast()->buttonAt(0));
    flushDeletes();
    tap(nav->navigationBar()->leftWidget(), QPoint(5, 5));
    tap(nav->navigationBar()->leftWidget(), QPoint(5, 5));
    ASSERT_EQ(nav->topViewController(), list);
    pinned.replaceInStrings(QStringLiteral("%1:").arg(TopicReceiverType::MultiContact),
                            QStringLiteral("%1:").arg(TopicReceiverType::CustomGroup));
    pinned.sort();
    EXPECT_TRUE(showsPinned(list, pinned)) << qPrintable(pinnedRows(list).join(' '));
    EXPECT_TRUE(pinned.contains(QStringLiteral("%1:%2").arg(TopicReceiverType::CustomGroup)
                                    .arg(title)));
    saveScreenshot(QStringLiteral("e2e-pinned-group-after-save.png"));

    // Its pin counts as one of the three: unpinned, it frees a place, and pinned again it is
    // one of three again.
    const qint64 groupTopic = toPin.first();
    QEVTopicCell* group = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (group = rowOfTopic(list, groupTopic)) != nullptr; }));
    EXPECT_EQ(pinFromSheet(group), (QStringList{"删除", "取消置顶", "取消"}));
    QStringList two = pinned;
    two.removeAll(QStringLiteral("%1:%2").arg(TopicReceiverType::CustomGroup).arg(title));
    EXPECT_TRUE(showsPinned(list, two)) << qPrintable(pinnedRows(list).join(' '));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (group = rowOfTopic(list, groupTopic)) != nullptr; }));
    EXPECT_EQ(pinFromSheet(group), (QStringList{"删除", "置顶", "取消"}));
    EXPECT_TRUE(showsPinned(list, pinned)) << qPrintable(pinnedRows(list).join(' '));

    // The next start shows the same three.
    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    list = qobject_cast<QEVMessageViewController*>(firstTab()->viewControllers().value(0));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(showsPinned(list, pinned)) << qPrintable(pinnedRows(list).join(' '));
}
