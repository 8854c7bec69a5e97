// Screenshots of news cards and of the delivery-state screen, written to
// "<build>/screenshots" to be looked at by eye.
#include "../../ui/LocalHttpServer.h"
#include "../../ui/UiTestSupport.h"
#include "ChatRowTestSupport.h"
#include "ChatRowsScreenshotFixture.h"

#include "entity/QEVContactUser.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/handler/QEVContactDataHandler.h"
#include "protocol/message/QEVMessageStatus.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

using falen::test::chatMessage;

using falen::test::screenshotPath;

namespace {

// Renders chat screens from made-up data and saves them as PNG files for a person to look at, so
// the assertions cover setup and saving, not appearance. The gradient pictures built here are
// served by a local HTTP server, news messages carry their addresses as JSON, and message rows
// stacked in a plain column load them while the event loop runs. The delivery screen takes another
// path: contacts go into the store, the contact handler reloads them, and the delivery records
// arrive through a notification posted after the screen's view is loaded.
QByteArray picture(const QColor& top, const QColor& bottom)
{
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    painter.fillRect(image.rect(), sky);
    painter.end();
    return falen::test::pngBytes(image);
}

class NewsAndStatusScreenshotTest : public falen::test::ChatRowsScreenshotFixture {
protected:
    NewsAndStatusScreenshotTest()
        : ChatRowsScreenshotFixture(82301)
    {
    }
};

} // namespace

TEST_F(NewsAndStatusScreenshotTest, NewsCards)
{
    falen::test::LocalHttpServer server;
    server.setBody(QStringLiteral("/a.png"), picture(QColor(120, 180, 240), QColor(250, 240, 200)));
    server.setBody(QStringLiteral("/b.png"), picture(QColor(240, 160, 120), QColor(90, 60, 140)));
    const auto article = [&](const QString& title, const char* path) {
        return QJsonObject{{"title", title},
                           {"picUrl", server.url(QString::fromLatin1(path)).toString()},
                           {"url", QStringLiteral("http://news.example.com/1")},
                           {"description",
                            QStringLiteral("本周五下午举行春季运动会，请家长为孩子准备运动服和饮用水。")}};
    };
    // The count is taken from the array itself, so articleCount and the list cannot disagree.
    const auto news = [&](int templateId, const QJsonArray& articles) {
        return QString::fromUtf8(QJsonDocument(QJsonObject{{"template", templateId},
                                                           {"articleCount", articles.size()},
                                                           {"articles", articles}})
                                     .toJson(QJsonDocument::Compact));
    };
    const QJsonArray three{article(QStringLiteral("春季运动会报名开始了，欢迎各位家长带孩子一同参加亲子项目"), "/a.png"),
                           article(QStringLiteral("食堂下周菜单"), "/b.png"),
                           article(QStringLiteral("关于调整放学时间的通知"), "/a.png")};
    // Two neighbouring entries make one image, and its file name is read from the first of the
    // pair. The number of entries must stay even, or the inner loop reads past the end.
    const QList<std::pair<QString, QString>> pages{
        {QStringLiteral("news_single1_multi3.png"), news(1, three)},
        {QStringLiteral("news_single1_multi3.png"), news(6, three)},
        {QStringLiteral("news_multi1_multi2.png"), news(4, three)},
        {QStringLiteral("news_multi1_multi2.png"), news(5, three)},
    };
    for (int pageIndex = 0; pageIndex < pages.size(); pageIndex += 2) {
        QWidget column;
        column.setAutoFillBackground(true);
        QPalette palette = column.palette();
        palette.setColor(QPalette::Window, QColor(235, 236, 240));
        column.setPalette(palette);
        int y = 0;
        for (int i = pageIndex; i < pageIndex + 2; ++i) {
            auto message = chatMessage(MessageContentType::News, falen::test::ChatRowAccount::kTeacherId,
                                       pages.at(i).second);
            message->mRecvTime = QDateTime(QDate(2026, 4, 10), QTime(9, 30));
            // The column owns its rows and is a local of the loop body, so both rows are gone
            // before the next pair is built.
            auto* row = new QEVChatMessageView(message, false, i == pageIndex, i, &column);
            row->move(0, y);
            // The next row starts where this one ends; after the second row y is the full height
            // of the column.
            y += row->height();
        }
        column.setFixedSize(375, y);
        column.show();
        QTest::qWait(600); // the pictures come from the loopback server
        ASSERT_TRUE(column.grab().toImage().save(screenshotPath(pages.at(pageIndex).first)));
    }
}

TEST_F(NewsAndStatusScreenshotTest, StatusScreen)
{
    QList<QEVMessageStatus> records;
    const QStringList replies{QStringLiteral("老师您辛苦了。"), QString(), QStringLiteral("谢谢老师关心。"),
                              QString(), QStringLiteral("已收到，谢谢老师。")};
    for (int i = 0; i < 7; ++i) {
        QEVContactUser contact;
        contact.contactID = 3201 + i;
        contact.contactRelaID = 8201 + i;
        contact.contactName = contact.alias = QStringLiteral("家长%1").arg(i + 1);
        contact.contactType = ContactType::Parent;
        contact.contactFriendState = FriendState::Friend;
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(contact));
        QEVMessageStatus status;
        status.messageID = 9001;
        status.receiver = contact.contactID;
        // The first two contacts have not received the message, the other five have.
        status.isReceived = i >= 2;
        // value() gives an empty string outside the list, so i = 0 and 1 ask for -2 and -1 and get
        // no reply. From i = 2 the list is read from its start: 2, 4 and 6 have a reply, 3 and 5
        // received the message without answering.
        status.content = replies.value(i - 2);
        records << status;
    }
    // The contacts were written straight to the store, so the handler has to read them again
    // before the screen is built.
    QEVContactDataHandler::handler()->reloadContact();
    auto message = chatMessage(MessageContentType::Text, falen::test::ChatRowAccount::kOwnId,
                               QStringLiteral("通知"));
    // The same number as messageID in the records, which ties them to this message.
    message->setMOriginateMessageID(9001);
    auto* screen = new QEVGroupMessageStatusViewController(message, window.get());
    screen->setGeometry(window->rect());
    screen->show();
    screen->loadViewIfNeeded();
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVNotifyMessageMassStatusSucess), records);
    screen->toggleFold(0);
    screen->toggleFold(1);
    QTest::qWait(50);
    ASSERT_TRUE(screen->grab().toImage().save(screenshotPath(QStringLiteral("mass_status.png"))));
    // Had an assertion above returned early, the parent window would still own the screen.
    delete screen;
}
