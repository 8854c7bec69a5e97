// The delivery state of a message to 500 receivers of the large school: the answer arrives and
// both sections are opened and painted.
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "protocol/message/QEVMessageStatus.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using falen::test::LargeSchoolFixture;

// Times a whole pass of the delivery state screen: built, shown, handed its answer as a
// notification, unfolded and painted. The school is loaded once per process, and the 500 records
// are built before the loop, so neither counts in the timing. The records carry the same id as the
// message given to the screen, which ties the posted answer to it.
constexpr int kReceivers = 500;
constexpr qint64 kMessageId = 424242;

void loadSchool()
{
    // A function static runs its initialiser once, however often the benchmark function is
    // entered. The user's database is set before the school is generated into the store, and the
    // contacts are loaded only after both.
    static const bool loaded = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
        falen::test::generateLargeSchool(store);
        QEVSetting::sharedSetting()->setUserId(LargeSchoolFixture::kOwnUserId);
        QEVContactDataHandler::handler()->loadContact();
        return true;
    }();
    (void)loaded;
}

QList<QEVMessageStatus> answer()
{
    const QStringList replies{QStringLiteral("老师您辛苦了。"), QStringLiteral("谢谢老师关心。"),
                              QStringLiteral("已收到，谢谢老师。")};
    QList<QEVMessageStatus> records;
    for (int i = 0; i < kReceivers; ++i) {
        QEVMessageStatus record;
        record.messageID = kMessageId;
        record.receiver = LargeSchoolFixture::kFirstContactId + i;
        record.isReceived = i % 5 != 0;
        // 100 of the 500 records are unreceived and 72 carry a reply; the two overlap, as for i =
        // 35. The text rotates: i = 7 takes reply 1, 14 takes 2, 21 takes 0.
        if (i % 7 == 0)
            record.content = replies.at(i % 3);
        records << record;
    }
    return records;
}

void BM_MassStatusScreen500(benchmark::State& state)
{
    loadSchool();
    QEVWindow window;
    window.makeKeyAndVisible();
    auto message = std::make_shared<QEVMessage>();
    message->mType = MessageContentType::Text;
    message->setMOriginateMessageID(kMessageId);
    const QList<QEVMessageStatus> records = answer();
    for (auto _ : state) {
        // A new screen for each pass, so its construction and destruction are timed too, and no
        // pass starts with sections already unfolded.
        QEVGroupMessageStatusViewController screen(message, &window);
        screen.setGeometry(window.rect());
        screen.show();
        screen.loadViewIfNeeded();
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVNotifyMessageMassStatusSucess), records);
        screen.toggleFold(0);
        screen.toggleFold(1);
        screen.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_MassStatusScreen500)->Unit(benchmark::kMillisecond);

} // namespace
