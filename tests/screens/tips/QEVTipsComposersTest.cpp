// The teacher composers: the compose panel and its drafts, the class-notice and homework
// composers, the daily-performance composer, and what they decide without widgets.
#include "../../ui/UiTestSupport.h"
#include "support/QuietCheck.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroup.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/FakeChatConnection.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVPerformanceComposerView.h"
#include "screens/tips/QEVSendHomeWorkHeaderView.h"
#include "screens/tips/QEVTipsComposeRules.h"
#include "screens/tips/QEVTipsComposer.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVButton.h"
#include "ui/QEVViewController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using falen::test::FakeChatConnection;
using falen::test::KeyWindowTest;
namespace Rules = QEVTipsComposeRules;

namespace {

// Fills in just the id and the name; every other field keeps its default. The composers need no
// more than this: ids go out as receiver ids and names make up the visible receiver line.
std::shared_ptr<QEVContactGroup> group(qint64 id, const QString& name)
{
    auto g = std::make_shared<QEVContactGroup>();
    g->groupId = id;
    g->groupName = name;
    return g;
}

// The alias is the remark name. Passing an empty one is how the tests reach the fallback to
// contactName.
std::shared_ptr<QEVContactUser> contact(qint64 id, const QString& name, const QString& alias)
{
    auto c = std::make_shared<QEVContactUser>();
    c->contactID = id;
    c->contactName = name;
    c->alias = alias;
    return c;
}

// sendRefusal returns the note to show, or an empty string when the message may go out. Receivers
// are checked first, then missing text, then length, so the first row, where everything is
// missing, still gives the receiver note.
TEST(QEVTipsComposeRulesTest, ChecksInOrderAndTheLengthLimitInUtf16Units)
{
    // Exactly at the limit: 300 units pass as they stand, and one more x makes 301 and is refused.
    const QString three00(300, QLatin1Char('x'));
    // One character outside the basic plane counts twice.
    const QString over = QString(298, QChar(0x5B57)) + QString::fromUcs4(U"\U0001F600");
    // The last two rows tell units from characters. 298 ideographs plus an emoji stored as a
    // surrogate pair are 299 characters but 300 units, which passes. Adding an x gives 300
    // characters but 301 units, which is refused, so a count by character would fail here.
    const struct {
        QList<qint64> ids;
        QString content;
        QString note;
    } cases[] = {
        {{}, {}, QStringLiteral("未选择联系人")},
        {{}, QStringLiteral("明天春游"), QStringLiteral("未选择联系人")},
        {{7}, {}, QStringLiteral("未编辑内容")},
        {{7}, three00 + QLatin1Char('x'), QStringLiteral("内容不能超过300个字")},
        {{7}, three00, {}},
        {{7}, over + QLatin1Char('x'), QStringLiteral("内容不能超过300个字")},
        {{7}, over, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::sendRefusal(c.ids, c.content), c.note) << c.content.size();
}

TEST(QEVTipsComposeRulesTest, ReceiverLinesTextsAndPerformanceContent)
{
    EXPECT_EQ(Rules::classLine({group(11, QStringLiteral("一班")), group(12, QStringLiteral("二班"))}),
              QStringLiteral("一班、二班"));
    // The ids come back in the order of the groups, and empty names do not drop a group.
    EXPECT_EQ(Rules::classIds({group(11, {}), group(12, {})}), (QList<qint64>{11, 12}));
    // A contact without a remark name is shown by name, never as a blank.
    EXPECT_EQ(Rules::contactLine({contact(5, QStringLiteral("张三"), QStringLiteral("小张")),
                                  contact(6, QStringLiteral("李四"), {})}),
              QStringLiteral("小张、李四"));
    // No receivers gives an empty line; the prompt to choose contacts is not produced here but by
    // the composers.
    EXPECT_EQ(Rules::receiverLine({}), QString());
    // The content holds a literal %1 on purpose. If the sentence were built with QString::arg and
    // the content went in before the name, the teacher's own %1 would be replaced by the name.
    EXPECT_EQ(Rules::sentText(true, QStringLiteral("王芳"), QStringLiteral("%1春游")),
              QStringLiteral("王芳发了通知:%1春游"));
    EXPECT_EQ(Rules::sentText(false, QStringLiteral("王芳"), QStringLiteral("背课文")),
              QStringLiteral("王芳发了作业:背课文"));

    // 31 is the praise type and 32 the needs-more-effort type, as the sentences below show. Each
    // has its own preset list with zero-based indexes, so at(2) is the third comment.
    EXPECT_EQ(Rules::presetComments(31).size(), 5);
    EXPECT_EQ(Rules::presetComments(31).at(2), QStringLiteral("字写得越来越漂亮啦，加油！"));
    EXPECT_EQ(Rules::presetComments(32).at(3), QStringLiteral("再自信一点，勇往直前！"));
    const QString json = Rules::performanceContent(QStringLiteral("王芳"),
                                                   QStringLiteral("李明、赵红"), 32,
                                                   QStringLiteral("再自信一点"));
    // None of the inputs contains a space, so a space could come only from indented JSON. The
    // content has to stay in compact form.
    EXPECT_FALSE(json.contains(QLatin1Char(' ')));
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // Exactly two keys: the bare comment and the full sentence that names teacher, receivers and
    // verdict.
    EXPECT_EQ(object.size(), 2);
    EXPECT_EQ(object.value(QStringLiteral("content")).toString(), QStringLiteral("再自信一点"));
    EXPECT_EQ(object.value(QStringLiteral("contentSpelled")).toString(),
              QStringLiteral("王芳给了李明、赵红还需努力,评语:再自信一点"));
    EXPECT_EQ(Rules::performanceSentence(QStringLiteral("王芳"), QStringLiteral("李明"), 31,
                                         QStringLiteral("好")),
              QStringLiteral("王芳给了李明好评,评语:好"));
}

// Runs composers on a real window against a fake connection and recorded analytics. The stores and
// settings are process-wide singletons, so SetUp and TearDown both reset state to keep one test
// from leaking into the next.
class TipsComposersTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // Static, so it outlives each fixture: the first test opens the database of user 74001,
        // the next 74002, and no test reads rows left by an earlier one.
        static qint64 user = 74000;
        QEVNotificationCenter::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVTipsUnReadHandler::resetForTesting();
        QEVPlatform::setAnalytics(analytics);
        // A fatal failure here ends SetUp and makes GoogleTest skip the test body, so no test runs
        // with screen still null.
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(++user));
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setUserName(QStringLiteral("王芳"));
        // Drafts live in the shared settings and a new panel loads them, so leftovers from an
        // earlier test would appear as typed text. Notice mode is the starting point; homework
        // tests switch it off themselves.
        setting->setDraftNoticeText({});
        setting->setDraftHomeWorkText({});
        setting->setIsNoticeText(true);
        screen = new QEVViewController();
        window->setRootViewController(screen);
        QCoreApplication::processEvents();
    }
    // Order matters: the at-rest check needs the window alive, then the window and its deferred
    // deletes go, and only then are the singletons reset, so that no widget outlives the stores it
    // works with.
    void TearDown() override
    {
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        falen::test::flushDeletes();
        QEVContactDataHandler::resetForTesting();
        QEVTipsUnReadHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVPlatform::resetForTesting();
        QEVNotificationCenter::resetForTesting();
    }
    // Set the notice or homework mode before calling this, because the panel picks its draft by
    // that setting. Each call adds another panel at the same place, and show() is needed because a
    // child added to a visible parent starts hidden.
    QEVSendHomeWorkHeaderView* header()
    {
        auto* panel = new QEVSendHomeWorkHeaderView(screen);
        panel->setGeometry(0, 0, screen->width(), QEVSendHomeWorkHeaderView::kHeight);
        panel->show();
        return panel;
    }
    void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Tests read sent to see what left the composer. GoogleTest builds a new fixture per test, so
    // the list starts empty.
    FakeChatConnection connection;
    // Shared with the platform in SetUp, so events logged by the composers can be read here in
    // order.
    std::shared_ptr<QEVRecordingAnalytics> analytics = std::make_shared<QEVRecordingAnalytics>();
    QEVViewController* screen = nullptr;
};

TEST_F(TipsComposersTest, DraftsAreSharedByNoticesButNotHomework)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    QEVSendHomeWorkHeaderView* notice = header();
    EXPECT_EQ(notice->receiver(), QStringLiteral(" 选择联系人"));
    // The panel puts a space before whatever line it is given, so an empty line leaves one space
    // and does not bring the prompt back.
    notice->setReceiver({});
    EXPECT_EQ(notice->receiver(), QStringLiteral(" "));
    notice->contentTextView()->setFocus();
    falen::test::typeText(notice->contentTextView(), QStringLiteral("周五交作业本"));
    EXPECT_EQ(setting->draftNoticeText(), QStringLiteral("周五交作业本"));

    // Another notice composer (the administrator's too) shows it; homework has its own.
    EXPECT_EQ(header()->content(), QStringLiteral("周五交作业本"));
    // Switching the mode before building the next panel is what gives it the homework draft, which
    // is still empty, instead of the notice text.
    setting->setIsNoticeText(false);
    QEVSendHomeWorkHeaderView* homework = header();
    EXPECT_EQ(homework->content(), QString());
    falen::test::typeText(homework->contentTextView(), QStringLiteral("背课文"));
    EXPECT_EQ(setting->draftHomeWorkText(), QStringLiteral("背课文"));
    EXPECT_EQ(setting->draftNoticeText(), QStringLiteral("周五交作业本"));

    // Send empties the draft before anything is checked; without a send action nothing happens.
    homework->toggleSend();
    EXPECT_EQ(setting->draftHomeWorkText(), QStringLiteral("背课文"));
    int sends = 0;
    homework->sendBlock = [&] { ++sends; };
    click(homework->sendButton());
    EXPECT_EQ(sends, 1);
    // The stored draft is gone but the text stays in the panel: clearing the visible text is left
    // to the send action, which may still refuse.
    EXPECT_EQ(setting->draftHomeWorkText(), QString());
    EXPECT_EQ(homework->content(), QStringLiteral("背课文"));
}

TEST_F(TipsComposersTest, NoticeComposerRefusesInOrderThenSendsToTwoClasses)
{
    QEVTipsModel model(SessionType::ClassNotice);
    QEVSendHomeWorkHeaderView* panel = header();
    // The pointer is not kept because the composer becomes a child of the panel; findChild picks
    // it up below.
    new QEVTipsComposer(true, &model, panel, screen);

    click(panel->sendButton());
    EXPECT_EQ(falen::test::shownNote(screen), QStringLiteral("未选择联系人"));
    panel->addBlock();
    // The whole log is compared, so this also shows that a tap on send is recorded even when the
    // send is refused.
    EXPECT_EQ(analytics->events,
              (QStringList{"event_notificaton_send", "event_notificaton_select_receiver"}));
    auto* composer = panel->findChild<QEVTipsComposer*>();
    // Passes in the picker's result directly, without going through a selection screen.
    composer->chooseClasses({group(11, QStringLiteral("一班")), group(12, QStringLiteral("二班"))});
    EXPECT_EQ(panel->receiver(), QStringLiteral(" 一班、二班"));
    screen->grab().save(falen::test::screenshotDirectory()
                        + QStringLiteral("/tips-compose-header.png"));
    click(panel->sendButton());
    EXPECT_EQ(falen::test::shownNote(screen), QStringLiteral("未编辑内容"));

    // 301 typed characters: refused with 300 in the note, receivers and text kept.
    panel->contentTextView()->setFocus();
    QTest::keyClicks(panel->contentTextView(), QString(301, QLatin1Char('a')));
    click(panel->sendButton());
    EXPECT_EQ(falen::test::shownNote(screen), QStringLiteral("内容不能超过300个字"));
    EXPECT_EQ(panel->content().size(), 301);
    EXPECT_EQ(composer->receiverIds(), (QList<qint64>{11, 12}));
    // Three refusals so far, for receivers, text and length, and none reached the connection.
    EXPECT_TRUE(connection.sent.isEmpty());

    // One character less brings the text from 301 to the permitted 300, so the same panel can now
    // send.
    QTest::keyClick(panel->contentTextView(), Qt::Key_Backspace);
    click(panel->sendButton());
    ASSERT_EQ(connection.sent.size(), 1);
    EXPECT_EQ(connection.sent.at(0).receiverIds, (QList<qint64>{11, 12}));
    // Type 1 marks class ids; the homework test below gets 0 for contact ids.
    EXPECT_EQ(connection.sent.at(0).receiverType, 1);
    // The limit applies to the typed text alone: the 7-character prefix makes the sent content 307
    // long.
    EXPECT_EQ(connection.sent.at(0).message->mContent,
              QStringLiteral("王芳发了通知:") + QString(300, QLatin1Char('a')));
    // Two classes share one message with two receiver ids, so the model gains a single entry.
    EXPECT_EQ(model.messages().size(), 1);
    // Only a send that goes through clears text, receivers and receiver line; after the refusals
    // above they were kept.
    EXPECT_EQ(panel->content(), QString());
    EXPECT_EQ(panel->receiver(), QStringLiteral(" 选择联系人"));
    EXPECT_TRUE(composer->receiverIds().isEmpty());
}

TEST_F(TipsComposersTest, HomeworkToContactsSendsTypeZeroByDisplayName)
{
    // Must precede header() and agree with the false passed to the composer, so that panel and
    // composer both work on homework.
    QEVSetting::sharedSetting()->setIsNoticeText(false);
    QEVTipsModel model(SessionType::Homework);
    QEVSendHomeWorkHeaderView* panel = header();
    auto* composer = new QEVTipsComposer(false, &model, panel, screen);
    composer->chooseContacts({contact(5, QStringLiteral("张三"), {}),
                              contact(6, QStringLiteral("李四"), QStringLiteral("小李"))});
    EXPECT_EQ(panel->receiver(), QStringLiteral(" 张三、小李"));
    falen::test::typeText(panel->contentTextView(), QStringLiteral("背课文"));
    click(panel->sendButton());
    ASSERT_EQ(connection.sent.size(), 1);
    EXPECT_EQ(connection.sent.at(0).receiverType, 0);
    EXPECT_EQ(connection.sent.at(0).receiverIds, (QList<qint64>{5, 6}));
    EXPECT_EQ(connection.sent.at(0).message->mContent, QStringLiteral("王芳发了作业:背课文"));
    // addBlock is never called here, so the selection event comes from chooseContacts itself.
    EXPECT_EQ(analytics->events,
              (QStringList{"event_homework_select_contact", "event_homework_send"}));
}

TEST_F(TipsComposersTest, PerformanceComposerPresetsOwnCommentAndSentence)
{
    QEVTipsModel model(SessionType::Performance);
    auto* composer = new QEVPerformanceComposerView(&model, screen, screen);
    composer->setGeometry(0, 0, screen->width(), QEVPerformanceComposerView::kHeight);
    composer->show();
    // The flower, type 31, is in force before anything is chosen.
    EXPECT_EQ(composer->performanceType(), 31);
    EXPECT_TRUE(composer->placeHolderLabel()->isVisible());

    composer->postComment();
    EXPECT_EQ(falen::test::shownNote(screen), QStringLiteral("未选择联系人"));

    composer->commentTextView()->setFocus();
    falen::test::typeText(composer->commentTextView(), QStringLiteral("今天很棒"));
    EXPECT_FALSE(composer->placeHolderLabel()->isVisible());

    // The leaf's sheet, closed with "自己填写": the comment stays, the next note is a leaf.
    click(composer->flowerButton(QEVPerformanceComposerView::kGreenLeafTag));
    const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
    // Fatal, because first() on an empty list is undefined behaviour.
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->buttonTitles().last(), QStringLiteral("自己填写"));
    // Writing one's own comment is the sheet's cancel button, so cancelling changes the type
    // without touching the text.
    EXPECT_EQ(sheets.first()->cancelButtonIndex(), QEVPerformanceComposerView::kOwnCommentIndex);
    sheets.first()->dismissWithClickedButtonIndex(QEVPerformanceComposerView::kOwnCommentIndex);
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->commentTextView()->toPlainText(), QStringLiteral("今天很棒"));
    EXPECT_EQ(composer->hintLabel()->text(), QStringLiteral("选择绿叶，只有收件人可见"));
    EXPECT_EQ(composer->performanceType(), 32);

    // A flower preset replaces the text.
    composer->applyShortcut(QEVPerformanceComposerView::kRedFlowerTag, 2);
    EXPECT_EQ(composer->commentTextView()->toPlainText(),
              QStringLiteral("字写得越来越漂亮啦，加油！"));
    EXPECT_EQ(composer->hintLabel()->text(), QStringLiteral("选择红花，评语会同步班级圈"));

    composer->addContacts();
    composer->chooseClasses({group(1, QStringLiteral("一班")), group(2, QStringLiteral("二班")),
                             group(3, QStringLiteral("三班"))});
    EXPECT_EQ(composer->beCommentedLabel()->text(), QStringLiteral("一班、二班、三班"));
    composer->postComment();
    ASSERT_EQ(connection.sent.size(), 1);
    // The chosen type travels as the message's session type, while the content is JSON and has to
    // be parsed before the sentence can be compared.
    EXPECT_EQ(connection.sent.at(0).message->sessionType, 31);
    EXPECT_EQ(connection.sent.at(0).receiverType, 1);
    const QJsonObject sent =
        QJsonDocument::fromJson(connection.sent.at(0).message->mContent.toUtf8()).object();
    EXPECT_EQ(sent.value(QStringLiteral("contentSpelled")).toString(),
              QStringLiteral("王芳给了一班、二班、三班好评,评语:字写得越来越漂亮啦，加油！"));
    // After sending, receivers and comment are cleared and the placeholder returns, while the hint
    // still shows the flower.
    EXPECT_EQ(composer->beCommentedLabel()->text(), QStringLiteral("选择联系人"));
    EXPECT_TRUE(composer->commentTextView()->toPlainText().isEmpty());
    EXPECT_TRUE(composer->placeHolderLabel()->isVisible());
    EXPECT_EQ(composer->hintLabel()->text(), QStringLiteral("选择红花，评语会同步班级圈"));
    screen->grab().save(falen::test::screenshotDirectory()
                        + QStringLiteral("/performance-composer.png"));
}

} // namespace
