#pragma once

// Fixtures of the message-row tests: text metrics with round numbers and messages in a line; and
// what the chat's tests look for among its rows.
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVTextMeasurer.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVButton.h"
#include "ui/QEVTableView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVMenuController.h"

#include <QCoreApplication>
#include <QFont>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace falen::test {

//! Every character is half the font's pixel size wide, a line is 1.2 × the pixel size high
//! (17 for 14-point text); lines break at the width, and at line feeds.
class FixedTextMetrics final : public QEVTextMeasurer {
public:
    QSizeF boundingSize(const QString& text, const QFont& font,
                        const QSizeF& maxSize) const override
    {
        const qreal advance = font.pixelSize() / 2.0;
        const int perLine = qMax(1, int(maxSize.width() / advance));
        qreal widest = 0;
        int lines = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            const int count = int(paragraph.size());
            lines += qMax(1, (count + perLine - 1) / perLine);
            widest = qMax(widest, qMin(count, perLine) * advance);
        }
        return QSizeF(widest, lines * lineHeight(font));
    }
    qreal lineHeight(const QFont& font) const override { return std::round(font.pixelSize() * 1.2); }
};

inline QEVMessagePtr chatMessage(quint64 type, qint64 sender, const QString& content = {})
{
    auto message = std::make_shared<QEVMessage>();
    message->mType = type;
    message->mSenderId = sender;
    message->mContent = content;
    return message;
}

inline void addReceivers(QEVMessage& message, const QList<qint64>& states, qint64 firstId = 3001)
{
    for (qint64 state : states) {
        QEVMessageRecevier receiver;
        receiver.receiverId = firstId++;
        receiver.msgState = state;
        message.mReceivers.append(receiver);
    }
}

//! The signed-in parent of the row tests (own id 1000, child "小明") with one teacher, "王老师",
//! in the address book, in a database of its own; the menu and the image loader start afresh.
struct ChatRowAccount {
    static constexpr qint64 kOwnId = 1000;
    static constexpr qint64 kTeacherId = 2001;

    //! False when the store could not be opened.
    static bool setUp(qint64 databaseId)
    {
        tearDown();
        if (!QEVSQLiteHandler::handler().setUserDBWithUserId(databaseId))
            return false;
        QEVContactUser teacher;
        teacher.contactID = kTeacherId;
        teacher.contactRelaID = kTeacherId + 5000;
        teacher.contactName = teacher.alias = QStringLiteral("王老师");
        teacher.contactType = ContactType::Teacher;
        teacher.contactFriendState = FriendState::Friend;
        if (!QEVSQLiteHandler::handler().insertContactWithContact(teacher))
            return false;
        QEVContactDataHandler::handler()->reloadContact();
        QEVSetting::sharedSetting()->setUserId(kOwnId);
        QEVSetting::sharedSetting()->setChildName(QStringLiteral("小明"));
        return true;
    }
    static void tearDown()
    {
        QEVMenuController::resetForTesting();
        QEVImageLoader::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
    }
};

//! The first row of a picture whose bubble the table shows whole, else null.
inline QEVChatMessageView* shownPictureRow(QEVChatViewController* chat)
{
    QEVTableView* table = chat->table();
    for (int i = 0; i < chat->messageItems().size(); ++i) {
        QEVChatMessageView* row = chat->rowViewAt(i);
        if (!row || !row->isVisible() || row->message()->mType != MessageContentType::Picture)
            continue;
        const QWidget* bubble = row->bgBubbleButton();
        const QRect shown(bubble->mapTo(table, QPoint(0, 0)), bubble->size());
        if (table->rect().contains(shown))
            return row;
    }
    return nullptr;
}

//! The view of the newest row of `chat` that `pick` accepts, scrolled into view, once the chat
//! has such a row and shows it; null when it does not within half a minute.
inline QEVChatMessageView* chatRow(QEVChatViewController* chat,
                                   const std::function<bool(const QEVMessage&)>& pick)
{
    QEVChatMessageView* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (int i = int(chat->messageItems().size()) - 1; i >= 0; --i) {
                if (!pick(*chat->messageItems().at(i).message))
                    continue;
                chat->table()->scrollToRowAtIndexPath({0, i}, QEVTableViewScrollPosition::Middle,
                                                      false);
                QCoreApplication::processEvents();
                found = chat->rowViewAt(i);
                return found != nullptr;
            }
            return false;
        },
        30000);
    return shown ? found : nullptr;
}

//! How many rows of the chat are laid out for their pictures (shown, or failed).
inline int picturesLaidOut(const QEVChatViewController* chat)
{
    int laidOut = 0;
    for (const auto& item : chat->messageItems())
        laidOut += item.layout && item.layout->pictureLoaded;
    return laidOut;
}

} // namespace falen::test
