// The contact profile: its sections by kind, and the screen on the real handlers of a signed-in
// client connected to a stand-in server.
#include "ContactScreenTestSupport.h"

#include "entity/QEVContactParent.h"
#include "entity/QEVContactPublic.h"
#include "entity/QEVContactTeacher.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "screens/contacts/QEVContactAliasModifyController.h"
#include "screens/contacts/QEVContactDetailCell.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVTableView.h"
#include "ui/XButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using falen::test::ContactScreenTest;
using falen::test::StoredPerson;
using Profile = QEVContactDetailViewController;
using Section = QEVContactDetailSection;

namespace {

//! A section as "header/footer: type title=content height, ...".
QStringList shape(const QList<Section>& sections)
{
    // There is no `default`, so a spacer leaves the switch and gives "-", the same mark as for a
    // section without a footer.
    const auto headerName = [](Section::Header h) {
        switch (h) {
        case Section::Header::Teacher:
            return "teacher";
        case Section::Header::Parent:
            return "parent";
        case Section::Header::Public:
            return "public";
        case Section::Header::Spacer:
            break;
        }
        return "-";
    };
    QStringList out;
    for (const Section& s : sections) {
        QStringList rows;
        // Title and content go in with one `arg` call, so a "%" in the title is not taken for a
        // place marker. A phone row reads "1 手机号=139"; a row without title and content, such as
        // the actions, reads "5 =".
        for (const QEVContactDetailRow& r : s.items)
            rows << QStringLiteral("%1 %2=%3").arg(int(r.type)).arg(r.title, r.content);
        // A section without rows still gives an entry, "-/-: ", which keeps it distinct from a
        // section that is absent.
        out << QStringLiteral("%1/%2: %3")
                   .arg(QString::fromLatin1(headerName(s.header)),
                        s.footer == Section::Footer::Public ? QStringLiteral("public")
                                                            : QStringLiteral("-"),
                        rows.join(QStringLiteral(", ")));
    }
    return out;
}

// Makes a contact whose kind comes from `T` alone; nothing here sets `contactType`. Name and
// remark differ, so the expected texts show which of the two a row uses.
template <typename T> std::shared_ptr<T> person(bool preset, const QString& phone = {},
                                                const QString& signature = {})
{
    auto c = std::make_shared<T>();
    c->contactName = QStringLiteral("名字");
    c->alias = QStringLiteral("备注");
    c->isPreset = preset;
    c->phonenumber = phone;
    c->signature = signature;
    return c;
}

} // namespace

TEST(QEVContactDetailSections, ByKindAndPreset)
{
    // The two full contacts are named here because the height checks after the table use them
    // again.
    auto presetTeacher = person<QEVContactTeacher>(true, "139", "读书");
    presetTeacher->classInfo = QStringList{"一班", "二班", "三班"};
    auto fullParent = person<QEVContactParent>(true, "138", "成长");
    fullParent->childName = QStringLiteral("小明");
    fullParent->childBirthday = QStringLiteral("2015-06-01");
    fullParent->childClassInfo = QStringList{"一班"};

    const struct {
        const char* what;
        std::shared_ptr<QEVContactUser> contact;
        QStringList sections;
    } cases[] = {
        {"a teacher without phone or signature", person<QEVContactTeacher>(false),
         {"teacher/-: 5 =" }},
        {"a teacher not preset; classes are not shown",
         [] {
             // Classes are filled in on purpose: their absence from the expected rows shows that
             // the preset flag decides, not missing data.
             auto t = person<QEVContactTeacher>(false, "139", "读书");
             t->classInfo = QStringList{"一班"};
             return t;
         }(),
         {"teacher/-: 1 手机号=139, 8 个性签名=读书, 5 ="}},
        {"a preset teacher: the classes one per line in stored order", presetTeacher,
         {"teacher/-: 1 手机号=139, 9 班级=一班\n二班\n三班, 8 个性签名=读书, 5 ="}},
        {"a parent not preset with a signature: the actions stand alone",
         person<QEVContactParent>(false, "138", "成长"),
         {"parent/-: 1 手机号=138, 8 成长宣言=成长", "-/-: 5 ="}},
        {"a parent not preset without one: the actions close the first section",
         person<QEVContactParent>(false, "138"), {"parent/-: 1 手机号=138, 5 ="}},
        {"a preset parent with empty child data: an empty second section",
         person<QEVContactParent>(true), {"-/-: 2 名字=备注, 5 =", "-/-: "}},
        {"a preset parent with everything", fullParent,
         {"-/-: 2 名字=备注, 1 手机号=138, 5 =",
          "-/-: 4 =, 1 孩子生日=2015-06-01, 8 成长宣言=成长, 9 班级=一班"}},
        {"a public account without introduction", person<QEVContactPublic>(false),
         {"public/public: "}},
        {"a public account", person<QEVContactPublic>(false, "", "学校新闻"),
         {"public/public: 8 简介=学校新闻"}},
        {"a contact of no kind", person<QEVContactUser>(false, "1"), {}},
        {"no contact", nullptr, {}},
    };
    // The last entry passes a null pointer, which must give no sections, just like a contact that
    // is no teacher, parent or public account.
    for (const auto& c : cases)
        EXPECT_EQ(shape(QEVContactDetailLayout::sections(c.contact.get(), 320)), c.sections)
            << c.what;

    // Heights: fixed rows, text heights plus their margins, the multi-line rows' own measure.
    const QList<Section> teacher = QEVContactDetailLayout::sections(presetTeacher.get(), 320);
    // The rows are phone, classes, signature and actions, so index 1 is the classes row and index
    // 3 the actions.
    EXPECT_EQ(teacher[0].items[0].height, 55);
    EXPECT_EQ(teacher[0].items[1].height,
              QEVSettingTitleContentMultiCell::heightForCell("班级", "一班\n二班\n三班"));
    EXPECT_EQ(teacher[0].items[3].height, 65);
    const QList<Section> parent = QEVContactDetailLayout::sections(fullParent.get(), 320);
    // Here the rows are child, birthday, signature and classes. Taking the margins of 35 off the
    // signature row leaves the height of one text line, which depends on the font and is therefore
    // only bounded.
    const qreal line = parent[1].items[2].height - 35; // one line of signature at width 300
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 30);
    EXPECT_GT(parent[1].items[0].height, 95 + 10); // the child's name under the avatar
    // This parent has no phone, so the signature is the very first row. Sixty wide characters need
    // several lines: if one line measured 17, the row would have to exceed 2 * 17 + 20 = 54, more
    // than the 52 of a one-line row.
    const auto longSignature = person<QEVContactParent>(false, "", QString(60, QChar(0x5b57)));
    EXPECT_GT(QEVContactDetailLayout::sections(longSignature.get(), 320)[0].items[0].height,
              2 * line + 20);

    EXPECT_EQ(QEVContactDetailLayout::headerHeight(Section::Header::Teacher), 100);
    EXPECT_EQ(QEVContactDetailLayout::headerHeight(Section::Header::Public), 110);
    EXPECT_EQ(QEVContactDetailLayout::footerHeight(Section::Footer::Public), 50);
    // The flag tells whether the call button is shown. Two units go to the gaps either way: (320 -
    // 2) / 3 = 106 for three buttons, (320 - 2) / 2 = 159 for two.
    EXPECT_EQ(QEVContactDetailLayout::actionButtonWidth(320, true), 106);
    EXPECT_EQ(QEVContactDetailLayout::actionButtonWidth(320, false), 159);
}

namespace {

// The values follow the field order of `StoredPerson`, so a field added or moved there shifts
// them. Each person covers one kind of profile: 2003 has neither remark nor phone, and 3010 is not
// preset, so `storeBook` writes no child data for it.
const QList<StoredPerson> kPeople = {
    {2001, ContactType::Teacher, "王芳", "王老师", true, "13900000011", "教书育人", true,
     {"一年级一班", "一年级二班", "二年级一班"}},
    {2003, ContactType::Teacher, "李强", "", false},
    {3002, ContactType::Parent, "张华爸爸", "华爸", true, "13800000002", "快乐成长", false,
     {"一年级一班"}, "张华", "2015-06-01"},
    {3010, ContactType::Parent, "赵雪妈妈", "小雪妈妈", false, "13800000010", "每天进步一点点"},
    {5001, ContactType::PublicAccount, "校园公众号", "校园公众号", true, "", "学校的新闻和通知"},
};

// Runs the profile in the launched client with `kPeople` as its address book. The tests open a
// profile by user id and find its parts by button text, object name or row position.
class ContactDetailTest : public ContactScreenTest {
protected:
    void SetUp() override
    {
        ContactScreenTest::SetUp();
        launchSignedIn(kPeople);
        // Makes the recording platform take telephone addresses. The call test removes the scheme
        // again to play a device without a dialler.
        m_platform->urlOpener->schemes << QStringLiteral("tel");
    }
    //! The profile of a user, pushed on the first tab's stack over the conversation list.
    Profile* open(qint64 userId)
    {
        // Given only the id, the profile has to look the person up itself, so an id missing from
        // the book can be tried as well.
        auto* profile = new Profile(userId);
        m_nav->pushViewController(profile, false);
        QCoreApplication::processEvents();
        return profile;
    }
    static QEVTableViewCell* cell(Profile* profile, int section, int row)
    {
        return profile->table()->cellForRowAtIndexPath({section, row});
    }
    static QEVButton* actionButton(Profile* profile, const QString& title)
    {
        // Hidden buttons are found too, so a caller that cares must check `isHidden`. Null means
        // that the profile has no button with this text.
        for (QEVButton* b : profile->findChildren<QEVButton*>()) {
            if (b->text() == title)
                return b;
        }
        return nullptr;
    }
    static XButton* avatarButton(Profile* profile)
    {
        return profile->shownHeaderView()->findChild<XButton*>();
    }
};

} // namespace

TEST_F(ContactDetailTest, ATeacherWithoutPhoneHasTwoActionsAndNoCall)
{
    Profile* profile = open(2003);
    EXPECT_EQ(profile->title(), QString()); // no remark name, no title
    EXPECT_EQ(profile->numberOfSectionsInTableView(profile->table()), 1);
    // The same height as the layout test expects for a teacher's header, now measured in the real
    // table.
    EXPECT_EQ(profile->table()->rectForHeaderInSection(0).height(), 100);
    auto* name = profile->shownHeaderView()->findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("李强"));
    QEVButton* chat = actionButton(profile, QStringLiteral("聊天"));
    QEVButton* page = actionButton(profile, QStringLiteral("主页"));
    QEVButton* call = actionButton(profile, QStringLiteral("致电"));
    ASSERT_TRUE(chat && page && call);
    // The screen is 375 wide, so two buttons get (375 - 2) / 2 = 186.5 each and the second starts
    // at 187.5. The tolerance of 1 allows for rounding to whole pixels.
    EXPECT_NEAR(chat->width(), (375 - 2) / 2.0, 1);
    EXPECT_NEAR(page->x(), (375 - 2) / 2.0 + 1, 1);
    // The call button exists but is hidden, which is why the other two share the whole width.
    EXPECT_TRUE(call->isHidden());
    EXPECT_TRUE(screenshot(QStringLiteral("contact-profile-teacher.png")));

    QTest::mouseClick(page, Qt::LeftButton);
    auto* home = qobject_cast<QEVUserPageViewController*>(m_nav->topViewController());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->userId(), 2003);
    // No service answers its topics here: back to the profile, which rests.
    m_nav->popViewController(false);
}

TEST_F(ContactDetailTest, APresetTeacherListsClassesAndCalls)
{
    Profile* profile = open(2001);
    EXPECT_EQ(profile->title(), QStringLiteral("王老师"));
    // Row 0 is the phone number, so the classes are in row 1 and the signature in row 2.
    auto* classes = qobject_cast<QEVSettingTitleContentMultiCell*>(cell(profile, 0, 1));
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->contentLabel()->text(), QStringLiteral("一年级一班\n一年级二班\n二年级一班"));
    // A one-line signature in a multi-line row is held at the lowest row height.
    EXPECT_EQ(profile->table()->rectForRowAtIndexPath({0, 2}).height(), 55);
    // The mark is shown because 2001 is stored with `vnet` set.
    EXPECT_FALSE(profile->shownHeaderView()->findChild<QWidget*>("vNetImageView")->isHidden());
    EXPECT_TRUE(screenshot(QStringLiteral("contact-profile-preset-teacher.png")));

    // A device that cannot call says so before it offers the number: one set not to call, and
    // one where nothing takes telephone addresses.
    const struct {
        // Either reason alone is enough to refuse: the setting is "false" or "0" while a dialler
        // is present, or the setting is "true" and there is no dialler.
        const char* canCall;
        bool dialler;
    } cannot[] = {{"false", true}, {"0", true}, {"true", false}};
    for (const auto& c : cannot) {
        SCOPED_TRACE(c.canCall);
        FalenConfig::instance().set(QString::fromLatin1(Profile::kCanCallSetting),
                                    QString::fromLatin1(c.canCall));
        // Removing the scheme first makes each round depend on its own row only, whatever the
        // round before left, and keeps the list free of duplicates.
        m_platform->urlOpener->schemes.removeAll(QStringLiteral("tel"));
        if (c.dialler)
            m_platform->urlOpener->schemes << QStringLiteral("tel");
        QTest::mouseClick(actionButton(profile, QStringLiteral("致电")), Qt::LeftButton);
        EXPECT_TRUE(QEVActionSheet::visibleSheets().isEmpty());
        ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
        EXPECT_EQ(QEVAlertView::visibleAlerts().first()->message(),
                  QStringLiteral("您的设备不能拨打电话"));
        // The alert has to be gone, deferred deletes included, before the next round, which
        // expects exactly one to be visible.
        QEVAlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0);
        QCoreApplication::processEvents();
        falen::test::flushDeletes();
    }

    // Otherwise the number is offered in a sheet and dialled from it.
    FalenConfig::instance().set(QString::fromLatin1(Profile::kCanCallSetting),
                                QStringLiteral("true"));
    // The last round ran without a dialler, so the scheme has to be put back before the call can
    // succeed.
    m_platform->urlOpener->schemes << QStringLiteral("tel");
    QTest::mouseClick(actionButton(profile, QStringLiteral("致电")), Qt::LeftButton);
    QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("13900000011"));
    // The sheet's destructive button is the one that dials.
    QTest::mouseClick(sheet->buttonAt(sheet->destructiveButtonIndex()), Qt::LeftButton);
    // Comparing the whole list also shows that the three refused attempts opened nothing.
    QTRY_COMPARE(m_platform->urlOpener->opened,
                 QList<QUrl>{QUrl(QStringLiteral("tel://13900000011"))});
}

TEST_F(ContactDetailTest, TheAvatarOpensFullScreen)
{
    Profile* profile = open(3010);
    QTest::mouseClick(avatarButton(profile), Qt::LeftButton);
    // Looked up under the window, not on the navigation stack: the browser covers the whole
    // window.
    auto* browser = window()->findChild<QEVPhotoBrowserController*>();
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->photos().size(), 1);
    // `storeBook` joins two addresses with "#", for 3010 the pictures a3010.jpg and s3010.jpg. The
    // browser must get the first one alone.
    EXPECT_EQ(browser->photos().first()->imageURL,
              QUrl(QStringLiteral("http://127.0.0.1:9/a3010.jpg")));
}

TEST_F(ContactDetailTest, AParentNotPresetAndAPublicAccount)
{
    Profile* parent = open(3010);
    // 3010 has a signature, so the actions stand in a second section of their own, as in the
    // layout table.
    EXPECT_EQ(parent->numberOfSectionsInTableView(parent->table()), 2);
    EXPECT_TRUE(screenshot(QStringLiteral("contact-profile-parent.png")));
    m_nav->popViewController(false);

    Profile* account = open(5001);
    EXPECT_EQ(account->table()->rectForHeaderInSection(0).height(), 110);
    // A public account has no actions row; its chat is opened from the footer instead.
    EXPECT_EQ(actionButton(account, QStringLiteral("聊天")), nullptr);
    EXPECT_TRUE(screenshot(QStringLiteral("contact-profile-public.png")));
    // "发送消息" opens the chat on the stack reset to its first screen.
    auto* send = account->shownFooterView()->findChild<QEVButton*>("sendMessageButton");
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton);
    // The root and the chat: the profile was removed. Had the chat been pushed over it, there
    // would be three screens.
    ASSERT_EQ(m_nav->viewControllers().size(), 2);
    auto* chat = qobject_cast<QEVChatViewController*>(m_nav->topViewController());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->title(), QStringLiteral("校园公众号"));
}

TEST_F(ContactDetailTest, APresetParentChangesTheRemarkName)
{
    Profile* profile = open(3002);
    // Name, phone and actions form the first section, the child's data the second.
    EXPECT_EQ(profile->numberOfSectionsInTableView(profile->table()), 2);
    auto* nameRow = qobject_cast<QEVContactDetailCell*>(cell(profile, 0, 0));
    ASSERT_NE(nameRow, nullptr);
    // The row's title is the person's own name; the remark name is its content.
    EXPECT_EQ(nameRow->titleLabel()->text(), QStringLiteral("张华爸爸"));
    EXPECT_TRUE(nameRow->vNetImageView()->isHidden());
    auto* child = profile->findChild<QLabel*>("childNameLabel");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->text(), QStringLiteral("张华"));
    EXPECT_TRUE(screenshot(QStringLiteral("contact-profile-preset-parent.png")));

    // The pencil offers the remark sheet, whose entry opens the remark screen.
    QTest::mouseClick(nameRow->modifyAliasButton(), Qt::LeftButton);
    QEVActionSheet* sheet = QEVActionSheet::visibleSheets().value(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->buttonTitles(), (QStringList{"修改备注名", "取消"}));
    QTest::mouseClick(sheet->buttonAt(0), Qt::LeftButton);
    // The sheet's choice may take effect later, so the screen is waited for here and then fetched
    // again to keep a pointer to it.
    QTRY_VERIFY(qobject_cast<QEVContactAliasModifyController*>(m_nav->topViewController()));
    auto* remark = qobject_cast<QEVContactAliasModifyController*>(m_nav->topViewController());
    EXPECT_EQ(remark->title(), QStringLiteral("修改备注名"));
    QLineEdit* field = remark->textFieldCell()->textField();
    EXPECT_EQ(field->text(), QStringLiteral("华爸"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请输入备注名"));
    EXPECT_TRUE(screenshot(QStringLiteral("contact-remark.png")));

    // An empty name is asked for and not sent.
    field->clear();
    // Saves directly; the successful save further down goes through the button in the navigation
    // bar.
    remark->goSave();
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().first()->message(), QStringLiteral("请输入备注名"));
    QEVAlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(m_server.count(0x1245), 0);

    // Ten characters go to the server with the contact's relation id, spaces and all.
    for (const QChar c : QStringLiteral(" 华华 爸爸爸爸爸爸爸"))
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // Eleven characters were typed: two spaces, 华 twice and 爸 seven times. The field takes ten, so
    // the last 爸 is dropped, while the leading space stays.
    EXPECT_EQ(field->text(), QStringLiteral(" 华华 爸爸爸爸爸爸"));
    QTest::mouseClick(m_nav->navigationBar()->rightWidget(), Qt::LeftButton);
    ASSERT_TRUE(serverGot(0x1245));
    QEVMessagePacket request = m_server.requests(0x1245).first();
    // The request names the relation, not the user: `relationOf(3002)` is 93002.
    EXPECT_EQ(request.readLong(), relationOf(3002));
    EXPECT_EQ(request.readUTF8String(), QStringLiteral(" 华华 爸爸爸爸爸爸"));

    // The answer closes the remark screen; the profile shows the address book's new name.
    QEVMessagePacket answer = falen::test::StandInServer::reply(0x1246);
    answer.appendUTF8String(QString());
    answer.appendLong(relationOf(3002));
    // Deliberately not the name that was sent, so the checks below can only pass if the profile
    // takes its name from the answer.
    answer.appendUTF8String(QStringLiteral("华华爸"));
    m_server.send(answer);
    // The answer arrives over the connection, so the return to the profile has to be waited for;
    // the new name is then already in place.
    QTRY_COMPARE(m_nav->topViewController(), profile);
    EXPECT_EQ(profile->title(), QStringLiteral("华华爸"));
    EXPECT_EQ(profile->user()->alias, QStringLiteral("华华爸"));
}

TEST_F(ContactDetailTest, TopicCountAndDeletions)
{
    Profile* profile = open(3010);
    // Opening the profile is enough to ask for the user's topic count.
    ASSERT_TRUE(serverGot(0x1259));
    EXPECT_EQ(m_server.requests(0x1259).first().readLong(), 3010);
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    const QString count = QString::fromLatin1(QEVNotifyGetHomePageTopicCount);
    // The counts are posted straight to the notification center, without a server reply. They
    // carry the user's id, by which the profile must ignore those of others. The checks follow at
    // once, so the notification has to be handled during the post.
    center->postObject(count, QEVSetting::TopicCountData{3002, 7});
    EXPECT_EQ(profile->topicCount(), 0); // someone else's
    center->postObject(count, QEVSetting::TopicCountData{3010, 4});
    EXPECT_EQ(profile->topicCount(), 4);

    // Any contact's deletion closes the profile.
    center->post(QString::fromLatin1(QEVNotifyDeleteContact));
    // The deletion was posted without naming a contact, so the profile has nothing to compare with
    // its own user. One screen left means that it was popped to the root.
    QTRY_COMPARE(m_nav->viewControllers().size(), 1);
}

TEST_F(ContactDetailTest, AnUnknownUserGivesAnEmptyProfile)
{
    // 4242 is not in `kPeople`, so the lookup finds nobody, and the title and table must cope with
    // a null user.
    Profile* profile = open(4242);
    EXPECT_EQ(profile->user(), nullptr);
    EXPECT_EQ(profile->title(), QString());
    EXPECT_EQ(profile->numberOfSectionsInTableView(profile->table()), 0);
    ASSERT_TRUE(serverGot(0x1259));
    // The topic count is still asked for, but with id 0 and not 4242: the id comes from the user
    // that was found, not from the one asked for.
    EXPECT_EQ(m_server.requests(0x1259).first().readLong(), 0);
}
