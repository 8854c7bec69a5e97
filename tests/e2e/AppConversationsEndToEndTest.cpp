// The conversation list, the address book and the tips and notice lists of the running client
// against the local service.
#include "AppEndToEndTest.h"

namespace {

QEVMasterReceivedMsgCell* noticeRow(QEVMessageViewController* list)
{
    for (QEVTableViewCell* cell : list->table()->visibleCells()) {
        if (auto* row = qobject_cast<QEVMasterReceivedMsgCell*>(cell))
            return row;
    }
    return nullptr;
}

} // namespace


// The conversation list of the running client: a message from another parent brings that
// conversation to the top of today's conversations with its badge; a notice the school master
// sends shows with its red point until the answer to the list's next page request.
TEST_F(AppEndToEndTest, TheConversationListShowsNewMessagesAndAdministratorNotices)
{
    constexpr qint64 kOtherParent = 3002;
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);

    falen::devserver::test::RawClient other(m_server->tcpPort());
    other.send(falen::devserver::test::loginRequest(kOtherParent, QStringLiteral("parent3002"),
                                                    QStringLiteral("DEV-3002")));
    other.send(falen::devserver::test::textRequest(1, kParent, QStringLiteral("周六去图书馆吗？")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QEVTopicCell* top = firstConversationOfToday(list);
            return top && top->topic() && top->topic()->mReceiverId == kOtherParent
                && top->messageLabel()->text() == QStringLiteral("周六去图书馆吗？");
        },
        10000));
    EXPECT_EQ(firstConversationOfToday(list)->unreadLabel()->text(), QStringLiteral("1"));

    // The school master's notice reaches the parent as a push.
    falen::devserver::test::RawClient master(m_server->tcpPort());
    master.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                     QStringLiteral("DEV-2001")));
    QEVMessagePacket notice = falen::devserver::test::RawClient::request(0x6103);
    notice.appendUTF8String(QStringLiteral("全校家长"));
    notice.appendLong(10);
    notice.appendUTF8String(QStringLiteral("周五下午全校大扫除"));
    notice.appendInt(0);
    notice.appendInt(0);
    master.send(notice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isShowRedPoint(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->builder()->hasWork(); }));
    QCoreApplication::processEvents();
    QEVMasterReceivedMsgCell* row = noticeRow(list);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("周五下午全校大扫除"));
    EXPECT_TRUE(row->redPointView()->isVisibleTo(row));

    // Back on the list it asks for the newest page; the answer clears the point.
    ASSERT_TRUE(waitForReply(0x6106, [&] {
        tapTab(4);
        tapTab(0);
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->builder()->hasWork(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isShowRedPoint());
    row = noticeRow(list);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("周五下午全校大扫除"));
    EXPECT_FALSE(row->redPointView()->isVisibleTo(row));
}

namespace {

//! The people of a section of the address book, by id.
QList<qint64> sectionIds(QEVContactsViewController* book, const QString& name)
{
    QList<qint64> ids;
    for (const QEVContactSection& section : book->sections()) {
        if (section.sectionName != name)
            continue;
        for (const QEVContactBasePtr& item : section.items) {
            if (const auto user = std::dynamic_pointer_cast<QEVContactUser>(item))
                ids << user->contactID;
        }
    }
    return ids;
}

} // namespace

// A start signed in from the last run asks for what needs the session only once its login is
// answered: the notice row and the list it opens hold the service's four notices, the profile is
// the service's, and the service saw no request of this client before the sign-in.
TEST_F(AppEndToEndTest, AnAutoLoginStartAsksForNoticesAndProfileOnlyAfterItsLogin)
{
    storeSignedInParent(kParent);
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);
    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    QEVMessageViewController* list = conversationList(m_delegate.get());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QEVMasterReceivedMsgCell* row = noticeRow(list);
            return row && row->messageLabel()->text().startsWith(QStringLiteral("王芳"));
        },
        10000));
    const QEVSetting* setting = QEVSetting::sharedSetting();
    // The stored record had another name and no avatar.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return setting->avatarURL().endsWith(QStringLiteral("/pictures/avatar-3001.jpg")); },
        10000))
        << qPrintable(setting->avatarURL());
    EXPECT_EQ(setting->userName(), QStringLiteral("李明"));

    tap(noticeRow(list), QPoint(100, 30));
    flushDeletes();
    auto* notices = qobject_cast<QEVMasterMessageListViewController*>(
        list->navigationController()->topViewController());
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return notices->table()->numberOfRowsInSection(0) == 4; }, 10000));

    const QString log = m_server->log();
    EXPECT_TRUE(log.contains(QStringLiteral("signed in"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("before the sign-in"))) << qPrintable(log);
}

// A teacher's message carries an address with a port, a query and a fragment, followed by
// Chinese punctuation: the tapped link opens that whole address in the client's browser.
TEST_F(AppEndToEndTest, ALinkWithAPortOpensItsPageInTheClientsBrowser)
{
    // The page loads in the real engine.
    QEVWebView::setFactory({});
    const auto scripted = qScopeGuard([] {
        QEVWebView::setFactory([](QWidget* parent) { return new QEVScriptedWebView(parent); });
    });
    launch();
    ASSERT_TRUE(signInToMainShell());
    ASSERT_TRUE(settleStartUpReads());
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/web/plain?from=chat#top").arg(m_server->httpPort());
    falen::devserver::test::RawClient teacher(m_server->tcpPort());
    teacher.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    teacher.send(falen::devserver::test::textRequest(
        1, kParent, QStringLiteral("学校简介在这里：%1。请查看").arg(address)));
    QEVChatViewController* chat =
        openTodaysChatWith(conversationList(m_delegate.get()), kTeacher);
    ASSERT_NE(chat, nullptr);

    QEVMessageLable* label = nullptr;
    std::optional<QPoint> onLink;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const int last = int(chat->messageItems().size()) - 1;
        QEVChatMessageView* row = last >= 0 ? chat->rowViewAt(last) : nullptr;
        label = row ? row->contentLabel() : nullptr;
        if (!label || !label->isVisible())
            return false;
        onLink = falen::test::linkPointIn(
            label, [&](const QString& link) { return link == QStringLiteral("URL:") + address; });
        return onLink.has_value();
    }, 10000));
    tap(label, *onLink);
    flushDeletes();
    auto* page =
        qobject_cast<QEVWebViewController*>(chat->navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->request().url, QUrl(address));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            falen::test::ManualAnimations::runPending();
            return page->title() == QStringLiteral("学校简介");
        },
        20000))
        << qPrintable(page->title());
}

// A parent of another class asks the signed-in parent to be a friend. The request shows in the
// address book with its badge, is accepted on the friend-request screen, the new friend is
// filed under the letter of the name, is deleted, and stays gone when the whole address book
// is downloaded again.
TEST_F(AppEndToEndTest, AFriendRequestIsAcceptedFiledDeletedAndStaysGone)
{
    constexpr qint64 kOtherClassParent = 3003; // 赵雪妈妈, class 102
    ASSERT_NO_FATAL_FAILURE(useSmallSchool());
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    QEVNavigationViewController* nav = list->navigationController();
    tap(nav->navigationBar()->rightWidget());
    auto* book = qobject_cast<QEVContactsViewController*>(nav->topViewController());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(sectionIds(book, QStringLiteral("任课老师")), QList<qint64>{kTeacher});
    EXPECT_EQ(sectionIds(book, QStringLiteral("同班家长")), QList<qint64>{3002});

    falen::devserver::test::RawClient other(m_server->tcpPort());
    other.send(falen::devserver::test::loginRequest(kOtherClassParent,
                                                    QStringLiteral("parent3003"),
                                                    QStringLiteral("DEV-3003")));
    QEVMessagePacket ask = falen::devserver::test::RawClient::request(0x1209);
    ask.appendLong(kParent);
    ask.appendUTF8String(QStringLiteral("我是赵雪妈妈"));
    other.send(ask);
    QEVContactTitleRedNotifyCell* entry = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            entry = qobject_cast<QEVContactTitleRedNotifyCell*>(
                book->table()->cellForRowAtIndexPath({0, 0}));
            return entry && entry->badgeView()->text() == QStringLiteral("1");
        },
        10000));

    tap(entry, QPoint(200, 27));
    auto* requests = qobject_cast<QEVApplyHistoryViewController*>(nav->topViewController());
    ASSERT_NE(requests, nullptr);
    QCoreApplication::processEvents();
    auto* request =
        qobject_cast<QEVApplyHistoryCell*>(requests->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->verifyLabel()->text(), QStringLiteral("我是赵雪妈妈"));
    tap(request->buttonAdd());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sectionIds(book, QStringLiteral("Z")) == QList<qint64>{kOtherClassParent}; },
        10000));
    EXPECT_EQ(requests->table()->numberOfRowsInSection(0), 0);
    tap(nav->navigationBar()->leftWidget());
    flushDeletes();
    ASSERT_EQ(nav->topViewController(), book);

    // Deleted with the swipe and its confirmation.
    const int z = int(book->sections().size()) - 1;
    book->table()->scrollToRowAtIndexPath({z, 0}, QEVTableViewScrollPosition::Middle, false);
    QEVTableViewCell* row = book->table()->cellForRowAtIndexPath({z, 0});
    ASSERT_NE(row, nullptr);
    drag(row, QPoint(300, 27), QPoint(150, 27));
    tap(row->deleteButton());
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    tap(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
    flushDeletes();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sectionIds(book, QStringLiteral("Z")).isEmpty(); }, 10000));

    // "刷新" downloads the whole address book again: still gone.
    tap(nav->navigationBar()->rightWidget());
    tap(book->popViewController()->table()->cellForRowAtIndexPath({0, 0}), QPoint(70, 22));
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    bool waitShown = false;
    bool answeredFirst = false;
    ASSERT_TRUE(waitForReply(0x1212, [&] {
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 handled) { answeredFirst |= handled == 0x1212; });
        tapWithoutWaiting(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
        flushDeletes();
        waitShown = QEVProgressHUD::lastIn(book) != nullptr;
    }));
    // The wait shows until the download's answer, which the local service may give at once.
    EXPECT_TRUE(waitShown || answeredFirst);
    EXPECT_EQ(QEVProgressHUD::lastIn(book), nullptr);
    EXPECT_TRUE(sectionIds(book, QStringLiteral("Z")).isEmpty());
    EXPECT_EQ(sectionIds(book, QStringLiteral("同班家长")), QList<qint64>{3002});
    EXPECT_FALSE(QEVContactDataHandler::handler()->isExistedContact(kOtherClassParent));
}

// The remark name of a classmate's parent is changed on the profile: the screens show it at
// once, and the service keeps it, so it stands after the whole address book is downloaded again.
// A remark name changed on the profile, with no chat opened since the start: the address book
// shows it and keeps it through a refresh; the conversation with that parent takes it on the
// 校园 row and as the chat's title, also after the client starts again.
TEST_F(AppEndToEndTest, ARemarkNameChangedOnTheProfileIsKeptAfterRefreshing)
{
    constexpr qint64 kClassmateParent = 3002;
    const QString renamed = QStringLiteral("华华爸爸");
    ASSERT_NO_FATAL_FAILURE(useSmallSchool());
    launch();
    ASSERT_TRUE(signInToMainShell());
    QEVNavigationViewController* nav = conversationList(m_delegate.get())->navigationController();
    tap(nav->navigationBar()->rightWidget());
    auto* book = qobject_cast<QEVContactsViewController*>(nav->topViewController());
    ASSERT_NE(book, nullptr);
    int section = 0;
    while (section < book->sections().size()
           && book->sections().at(section).sectionName != QStringLiteral("同班家长"))
        ++section;
    ASSERT_EQ(sectionIds(book, QStringLiteral("同班家长")), QList<qint64>{kClassmateParent});
    tap(book->table()->cellForRowAtIndexPath({section, 0}), QPoint(200, 27));
    auto* profile = qobject_cast<QEVContactDetailViewController*>(nav->topViewController());
    ASSERT_NE(profile, nullptr);
    QCoreApplication::processEvents();

    auto* nameRow =
        qobject_cast<QEVContactDetailCell*>(profile->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(nameRow, nullptr);
    tap(nameRow->modifyAliasButton());
    QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
    ASSERT_NE(sheet, nullptr);
    tap(sheet->buttonAt(0));
    QEVContactAliasModifyController* remark = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        remark = qobject_cast<QEVContactAliasModifyController*>(nav->topViewController());
        return remark != nullptr;
    }));
    QLineEdit* field = remark->textFieldCell()->textField();
    field->clear();
    for (const QChar c : renamed)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    tap(nav->navigationBar()->rightWidget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav->topViewController() == profile; }, 10000));
    flushDeletes();
    EXPECT_EQ(profile->title(), renamed);

    tap(nav->navigationBar()->leftWidget());
    flushDeletes();
    ASSERT_EQ(nav->topViewController(), book);
    auto* row = qobject_cast<QEVContactTitleSignCell*>(
        book->table()->cellForRowAtIndexPath({section, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameLabel()->text(), renamed);

    // "刷新" downloads the whole address book again: the name stays.
    tap(nav->navigationBar()->rightWidget());
    tap(book->popViewController()->table()->cellForRowAtIndexPath({0, 0}), QPoint(70, 22));
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    ASSERT_TRUE(waitForReply(0x1212, [&] {
        tapWithoutWaiting(QEVAlertView::visibleAlerts().constFirst()->buttonAt(1));
        flushDeletes();
    }));
    EXPECT_EQ(QEVContactDataHandler::handler()->getContact(kClassmateParent)->alias, renamed);

    // The conversation with that parent is named so on the 校园 row and in its chat, also in
    // the next start.
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "right away");
        if (restarted) {
            launch();
            ASSERT_TRUE(m_delegate->isMainPageRoot());
        } else {
            nav->popToRootViewController(false);
            flushDeletes();
        }
        QEVMessageViewController* list = conversationList(m_delegate.get());
        ASSERT_NE(list, nullptr);
        QEVTopicCell* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            row = nullptr;
            if (list->builder()->hasWork())
                return false;
            for (QEVTableViewCell* cell : list->table()->visibleCells()) {
                auto* topicRow = qobject_cast<QEVTopicCell*>(cell);
                if (topicRow && topicRow->topic()
                    && topicRow->topic()->mReceiverType == TopicReceiverType::Contact
                    && topicRow->topic()->mReceiverId == kClassmateParent)
                    row = topicRow;
            }
            return row && row->nameLabel()->text() == renamed;
        }, 10000)) << (row ? qPrintable(row->nameLabel()->text()) : "no row");
        tap(row);
        auto* chat = qobject_cast<QEVChatViewController*>(
            list->navigationController()->topViewController());
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(chat->title(), renamed);
        EXPECT_EQ(QEVMessageDataHandler::handler()
                      ->getTopicWithContactId(kClassmateParent, TopicReceiverType::Contact)
                      ->mTopicTilte,
                  renamed);
    }
}

namespace {

//! A tip of the signed-in teacher to every member of class 101.
QEVMessagePacket classTip(qint64 clientId, qint8 type, const QString& text)
{
    QEVMessagePacket tip = falen::devserver::test::RawClient::request(0x2101);
    tip.appendLong(clientId);
    tip.appendByte(SendReceiverType::Class);
    tip.appendShort(1);
    tip.appendLong(101);
    tip.appendInt(MessageContentType::Text);
    const QByteArray bytes = text.toUtf8();
    tip.appendInt(qint32(bytes.size()));
    tip.appendData(bytes);
    tip.appendInt(1);
    tip.appendByte(type);
    return tip;
}

//! Taps a shortcut and waits for its tips screen to show the page the service answered.
template <typename Screen>
Screen* openTips(QEVMessageViewController* list, int item, bool answered = true)
{
    QWidget* shortcut = list->shortcutBarView()->items().at(item)->button();
    falen::test::WindowPointer(shortcut).tap(shortcut);
    auto* screen = qobject_cast<Screen*>(list->navigationController()->topViewController());
    if (!screen)
        return nullptr;
    if (answered && !QTest::qWaitFor([&] { return screen->table()->numberOfRowsInSection(0) > 0; },
                                     10000))
        return nullptr;
    return screen;
}

} // namespace

// A teacher's homework reaches the running client as a push: the shortcut's badge counts it,
// and the homework screen shows it on top of the service's newest page and clears the badge.
// Full pages bring the load-more footer, short ones do not, and an offline opening ends empty.
TEST_F(AppEndToEndTest, TipsListsShowTheTeachersHomeworkNoticesAndFlowers)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    QEVShortcutItemView* homeworkItem = list->shortcutBarView()->items().at(1);

    falen::devserver::test::RawClient teacher(m_server->tcpPort());
    teacher.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    teacher.send(classTip(1, SessionType::Homework, QStringLiteral("王芳发了作业:预习第六课")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return homeworkItem->badgeView()->text() == "1"; }, 10000));

    auto* homework = openTips<QEVHomeWorkViewController>(list, 1);
    ASSERT_NE(homework, nullptr);
    EXPECT_EQ(homework->title(), QStringLiteral("家庭作业"));
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
    EXPECT_FALSE(homeworkItem->badgeView()->isVisibleTo(list));
    auto* top = qobject_cast<QEVHomeWorkCell*>(homework->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->contentText(), QStringLiteral("王芳发了作业:预习第六课"));
    EXPECT_EQ(top->nameText(), QStringLiteral("王芳"));
    EXPECT_EQ(homework->table()->numberOfRowsInSection(0), 4); // with the three seeded ones
    EXPECT_FALSE(homework->canLoadMore());
    list->navigationController()->popViewController(false);

    // Ten homework in all: a full first page keeps the footer for the next.
    for (int i = 2; i <= 7; ++i)
        teacher.send(classTip(i, SessionType::Homework, QStringLiteral("王芳发了作业:第%1课").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return homeworkItem->badgeView()->text() == "6"; }, 10000));
    homework = openTips<QEVHomeWorkViewController>(list, 1);
    ASSERT_NE(homework, nullptr);
    EXPECT_EQ(homework->table()->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(homework->canLoadMore());
    EXPECT_EQ(homework->table()->tableFooterView(), homework->loadFooterView());
    list->navigationController()->popViewController(false);

    // Nine notices: no footer.
    for (int i = 8; i <= 13; ++i)
        teacher.send(classTip(i, SessionType::ClassNotice, QStringLiteral("王芳发了通知:第%1条").arg(i)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVTipsUnReadHandler::handler()->unReadNoticeCount() == 6; }, 10000));
    auto* notices = openTips<QEVTeacherNoticeViewController>(list, 0);
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices->table()->numberOfRowsInSection(0), 9);
    EXPECT_FALSE(notices->canLoadMore());
    EXPECT_EQ(notices->table()->tableFooterView(), nullptr);
    list->navigationController()->popViewController(false);

    // Offline: the HUD goes for a word of why, the list stays empty and the counter is cleared
    // all the same.
    QEVTipsUnReadHandler::handler()->setUnReadPerformanceCount(2);
    QEVMessageHandler::handler()->disconnect();
    ASSERT_FALSE(QEVMessageHandler::handler()->isConnected());
    auto* performance = openTips<QEVPerformanceViewController>(list, 2, false);
    ASSERT_NE(performance, nullptr);
    const QEVProgressHUD* hud = QEVProgressHUD::lastIn(performance);
    EXPECT_TRUE(!hud || hud->isRemoving());
    EXPECT_EQ(falen::test::shownNote(window()), QStringLiteral("没有连接网络"));
    EXPECT_EQ(performance->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadPerformanceCount(), 0);
}

// The connection is cut as the client acknowledges a teacher's homework, so the service hands it
// out again on the next connection: the list holds it once, and so do the shortcut's badge and
// the tab's count.
TEST_F(AppEndToEndTest, AHomeworkDeliveredAgainAfterALostAcknowledgementCountsOnce)
{
    // Nothing waits offline at the sign-in: the first acknowledgement is the homework's.
    const QString fixture = falen::test::fixtureWithoutAdvert(
        m_root.path(), QStringLiteral("nothing-offline.json"), [](QJsonObject& root) {
            QJsonArray messages;
            for (const QJsonValue& value : root.value(QStringLiteral("messages")).toArray()) {
                QJsonObject message = value.toObject();
                message.remove(QStringLiteral("offline"));
                messages.append(message);
            }
            root.insert(QStringLiteral("messages"), messages);
        });
    ASSERT_NO_FATAL_FAILURE(startServer(
        fixture, {QStringLiteral("--drop-after-frames"), QStringLiteral("1:0x2106"),
                  QStringLiteral("--drop-times"), QStringLiteral("1")}));
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    QEVShortcutItemView* homeworkItem = list->shortcutBarView()->items().at(1);
    QList<qint16> handled;
    QObject context;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed, &context,
                     [&](qint16 command) { handled << command; });
    // The push, the next connection's login, and its pull after them.
    const auto pulledAgain = [&handled] {
        const qsizetype push = handled.indexOf(0x2103);
        const qsizetype login = push < 0 ? -1 : handled.indexOf(0x1102, push);
        return login >= 0 && handled.indexOf(0x2108, login) >= 0;
    };
    const QString tabBefore = shell()->tabBar()->badgeValue(0);
    const int countedBefore = tabBefore.toInt();

    falen::devserver::test::RawClient teacher(m_server->tcpPort());
    teacher.send(falen::devserver::test::loginRequest(kTeacher, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    const QString text = QStringLiteral("王芳发了作业:背诵古诗两首");
    teacher.send(classTip(1, SessionType::Homework, text));
    // Pushed, cut at its acknowledgement, then pulled again on the next connection.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_timeline->advance(1000);
            return pulledAgain();
        },
        20000));
    EXPECT_EQ(homeworkItem->badgeView()->text(), QStringLiteral("1"));
    EXPECT_EQ(shell()->tabBar()->badgeValue(0), QString::number(countedBefore + 1));

    auto* homework = openTips<QEVHomeWorkViewController>(list, 1);
    ASSERT_NE(homework, nullptr);
    int copies = 0;
    for (const QEVMessagePtr& tip : homework->model()->messages())
        copies += tip->mContent == text ? 1 : 0;
    EXPECT_EQ(copies, 1);
    list->navigationController()->popViewController(false);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// A text as long as a message carries, in lines: saved as a favourite, its text would pass the
// most a request's text may hold. Nothing is sent, and the chat says the saving failed, in its
// own words and nothing else.
TEST_F(AppEndToEndTest, AChatTextTooLongToSaveSaysTheSavingFailed)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("春游安排第%1行注意事项").arg(i % 10);
    const QString longText = lines.join(QLatin1Char('\n'));
    ASSERT_LE(longText.toUtf8().size(), 65535);
    constexpr qint64 kOtherParent = 3002;
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    other->send(falen::devserver::test::textRequest(1, kParent, longText));
    QEVChatViewController* chat = openTodaysChatWith(list, kOtherParent);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !chat->messageItems().isEmpty()
                   && QEVMessageDataHandler::handler()->wholeContent(
                          *chat->messageItems().constLast().message)
                          == longText;
        },
        10000));
    QEVChatMessageView* row = chat->rowViewAt(int(chat->messageItems().size()) - 1);
    ASSERT_NE(row, nullptr);
    // The bubble is taller than the list: the finger goes where both show.
    QEVButton* bubble = row->bgBubbleButton();
    const QRect shown = QRect(bubble->mapTo(window(), QPoint(0, 0)), bubble->size())
                            .intersected(QRect(chat->table()->mapTo(window(), QPoint(0, 0)),
                                               chat->table()->size()));
    ASSERT_FALSE(shown.isEmpty());
    WindowPointer finger(window());
    finger.longPress(shown.center());
    QEVButton* save = menuButton(QStringLiteral("收藏"));
    ASSERT_NE(save, nullptr);
    tap(save);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return falen::test::shownNote(chat) == QStringLiteral("收藏失败"); }, 10000));
    saveScreenshot(QStringLiteral("chat-favourite-too-long.png"));
    for (const QEVProgressHUD* hud : window()->findChildren<QEVProgressHUD*>()) {
        if (hud->isVisible() && !hud->isRemoving()) {
            EXPECT_EQ(hud->text(), QStringLiteral("收藏失败"));
        }
    }
    // The service keeps no favourite (it has not even made their table).
    EXPECT_EQ(m_server->stateValue("SELECT count(*) FROM favorites WHERE owner = ?", kParent)
                  .value_or(QStringLiteral("0")),
              QStringLiteral("0"));
}

// Class notices the teacher sends back to back: the list shows the newest ten, and the pages
// the finger brings at its end hold the older ones of that same time and then the school's
// earlier notices; each shows once, and the footer goes after the last page.
void AppEndToEndTest::expectNoticesReachedAcrossPages(int sent)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    const auto teacher = falen::devserver::test::signedInClient(m_server->tcpPort(), kTeacher,
                                                                QStringLiteral("teacher2001"));
    ASSERT_TRUE(teacher);
    const auto text = [](int i) {
        return QStringLiteral("第%1号通知").arg(i, 2, 10, QChar('0'));
    };
    for (int i = 1; i <= sent; ++i)
        teacher->send(classTip(100 + i, SessionType::ClassNotice, text(i)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVTipsUnReadHandler::handler()->unReadNoticeCount() == sent; }, 10000));

    auto* notices = openTips<QEVTeacherNoticeViewController>(list, 0);
    ASSERT_NE(notices, nullptr);
    ASSERT_EQ(notices->table()->numberOfRowsInSection(0), 10);
    QEVTableView* table = notices->table();
    WindowPointer finger(table);
    const QPoint low = finger.pointOf(table, QPoint(table->width() / 2, table->height() - 40));
    const QPoint high = finger.pointOf(table, QPoint(table->width() / 2, 40));
    for (int stroke = 0; stroke < 20 && notices->canLoadMore(); ++stroke) {
        finger.drag(low, high);
        falen::test::ManualAnimations::runPending();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices->isLoadingMore(); }, 10000)) << stroke;
    }
    EXPECT_FALSE(notices->canLoadMore());
    EXPECT_EQ(table->tableFooterView(), nullptr);
    QStringList shown;
    for (const QEVMessagePtr& tip : notices->model()->messages())
        shown << tip->mContent;
    for (int i = 1; i <= sent; ++i)
        EXPECT_EQ(shown.count(text(i)), 1) << qPrintable(text(i));
    // With the three the school sent before.
    EXPECT_EQ(shown.size(), sent + 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), shown.size());
}

TEST_F(AppEndToEndTest, NoticesOfOneSecondAllReachTheListAcrossItsPages)
{
    expectNoticesReachedAcrossPages(12);
}

// A service that stamps them all with one millisecond: the next page cannot be told by the
// bottom notice's time alone.
TEST_F(AppEndToEndTest, NoticesOfOneMillisecondAllReachTheListAcrossItsPages)
{
    ASSERT_NO_FATAL_FAILURE(
        startServer(falen::test::demoFixturePath(), {QStringLiteral("--tips-one-millisecond")}));
    expectNoticesReachedAcrossPages(11);
    saveScreenshot(QStringLiteral("notices-of-one-millisecond.png"));
}
