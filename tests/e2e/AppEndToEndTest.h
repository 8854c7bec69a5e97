#pragma once

// The fixture of the client's end-to-end tests against the local service, and the helpers its
// files share: starting and signing in, the conversation list, chats opened from it.
#include "EndToEndTest.h"
#include "MessageLinks.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVForum.h"
#include "foundation/Utils.h"
#include "entity/QEVMessage.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVConversationListBuilder.h"
#include "model/models/QEVTipsModel.h"
#include "screens/app/QEVAlertLoginView.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/app/QEVSyncUserDataViewController.h"
#include "screens/app/QEVVisitorMessageViewController.h"
#include "screens/contacts/QEVApplyHistoryCell.h"
#include "screens/contacts/QEVApplyHistoryViewController.h"
#include "screens/contacts/QEVContactAliasModifyController.h"
#include "screens/contacts/QEVContactDetailCell.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/contacts/QEVContactTitleSignCell.h"
#include "screens/contacts/QEVContactTitleRedNotifyCell.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/contacts/QEVMessagePopViewController.h"
#include "screens/master/QEVMasterMessageListViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/master/QEVMasterReceivedMsgCell.h"
#include "screens/media/ImagePickerTestSupport.h"
#include "screens/message/ChatRowTestSupport.h"
#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/message/QEVVoiceView.h"
#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVShortcutItemView.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/tips/QEVHomeWorkCell.h"
#include "screens/tips/QEVHomeWorkViewController.h"
#include "screens/tips/QEVPerformanceViewController.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "support/TestSupport.h"
#include "support/WindowPointer.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVMessageTimeLabel.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTableView.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioRecorder.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"
#include "voice/FLRecordingAudioOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextEdit>

#include <cmath>

#include <sys/stat.h>

using falen::devserver::test::mediaRequest;
using falen::test::EndToEndTest;
using falen::test::WindowPointer;
using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace falen::test {


class AppEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startServer());
        m_account = demoAccount();
        ASSERT_FALSE(m_account.phone.isEmpty());
    }
    void signIn(const QString& password)
    {
        QEVLoginViewController* screen = signInScreen();
        ASSERT_NE(screen, nullptr);
        screen->mobileTextField()->clear();
        screen->passwordTextField()->clear();
        QTest::keyClicks(screen->mobileTextField(), m_account.phone);
        QTest::keyClicks(screen->passwordTextField(), password);
        tap(screen->loginButton());
    }

    //! Signs the demo parent in on the sign-in screen and waits for the main shell.
    bool signInToMainShell()
    {
        signIn(m_account.password);
        return QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, 20000);
    }

    //! The photo library holds one album, "相机胶卷", of one 320 × 240 photo: its path, or
    //! nothing when it could not be written.
    QString albumOfOnePhoto()
    {
        const QString library = m_root.filePath(QStringLiteral("pictures"));
        const QString park = library + QStringLiteral("/park.jpg");
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(60, 140, 90));
        if (!QDir().mkpath(library) || !photo.save(park))
            return {};
        m_platform->photoLibrary->root = library;
        m_platform->photoLibrary->albumList = {{QStringLiteral("相机胶卷"), library, {park}}};
        QEVImagePickerManager::resetForTesting();
        return park;
    }

    //! Sends `sent` class notices from the class teacher, then pages the notice list to its end
    //! with the finger and expects each notice listed once.
    void expectNoticesReachedAcrossPages(int sent);

    //! The service restarted on the small school, for tests that count its people.
    void useSmallSchool()
    {
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::schoolFixturePath()));
    }

    //! Starts the client and signs the demo parent in on the sign-in screen: the 校园 tab's
    //! conversation list once the main shell shows, else null.
    QEVMessageViewController* signedInConversationList();

    //! Waits for today's newest conversation to be the one with `person`, taps its row and
    //! returns the chat that opens (nullptr when none does).
    QEVChatViewController* openTodaysChatWith(QEVMessageViewController* list, qint64 person);

    //! The other parent 3002, signed in on `other`, greets the client; waits for that
    //! conversation to top today's list, taps it and returns the chat once its newest row is
    //! the greeting (nullptr when it does not come).
    QEVChatViewController* openChatAfterGreeting(QEVMessageViewController* list,
                                                 falen::devserver::test::RawClient& other);

    //! signedInConversationList(); then the other parent 3002, signed in on a connection of
    //! her own kept in `other`, greets the client, and her chat opens as openChatAfterGreeting()
    //! opens it. Null when a step fails.
    QEVChatViewController* signedInChatAfterGreeting(
        std::unique_ptr<falen::devserver::test::RawClient>& other);

    //! A finger on the chat's field, `text` typed and the return key: the field, to see it
    //! emptied.
    QTextEdit* typeAndReturn(QEVChatViewController* chat, const QString& text);

    //! 我 → 设置 → 退出登录: the sheets showing once the button is tapped (none when the way
    //! there fails).
    QList<QEVActionSheet*> tapSignOutInSettings();

    //! Waits until the conversation with `person` holds a message reading `last`, starts the
    //! client again and opens that conversation from the list (nullptr when it does not open).
    //! The new start holds only the newest messages in memory; the rest wait in the store.
    QEVChatViewController* reopenChatAfter(qint64 person, const QString& last);

    //! Waits until the running client has handled a reply or push of this command.
    //! Runs `action` (the taps that lead to the request), then waits for the client to handle
    //! the reply `command`. Replies are heard from before the action: a quick one may be
    //! handled while the taps still run.
    bool waitForReply(qint16 command, const std::function<void()>& action = {})
    {
        QList<qint16> replies;
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 handled) { replies << handled; });
        if (action)
            action();
        return QTest::qWaitFor([&] { return replies.contains(command); }, 10000);
    }

    DemoAccount m_account;
};

} // namespace falen::test

using falen::test::AppEndToEndTest;

constexpr qint64 kParent = 3001;
constexpr qint64 kTeacher = 2001;

inline QEVMessageViewController* conversationList(QEVAppDelegate* delegate)
{
    auto* shell = qobject_cast<QEVMainViewController*>(delegate->rootViewController());
    auto* nav = shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                      : nullptr;
    return nav ? qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0)) : nullptr;
}

//! The first conversation row of "今天的消息" as the table shows it.
inline QEVTopicCell* firstConversationOfToday(QEVMessageViewController* list)
{
    const QList<QEVConversationSection>& sections = list->sections();
    for (int s = 0; s < sections.size(); ++s) {
        if (sections.at(s).type != ConversationSectionType::Today)
            continue;
        for (int r = 0; r < sections.at(s).rows.size(); ++r) {
            if (sections.at(s).rows.at(r).kind == QEVConversationRow::Kind::Conversation)
                return qobject_cast<QEVTopicCell*>(list->table()->cellForRowAtIndexPath({s, r}));
        }
    }
    return nullptr;
}
