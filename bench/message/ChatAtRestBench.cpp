// A chat of 200 messages with 20 pictures (received and sent, a few whose addresses fail) left
// open: the main thread's CPU over 5 s of rest once it has settled ("restCpuPercent", of one
// core; it should stay under 1 %), and the frames the table paints, with the main thread's CPU
// per frame, while a finger drags it 1,000 points towards the older messages.
#include "BenchClock.h"
#include "SmallSchool.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/message/QEVChatViewController.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using falen::test::LargeSchoolFixture;

// Writes a generated conversation into the local database once per process, opens it in a chat
// screen inside a real window, and takes two measurements in turn: processor time while nothing
// happens, then processor time and paint count while synthetic mouse events drag the table. The
// order matters: messages are loaded and the topic set before the screen is built, older pages are
// fetched, pictures get time to settle, and only then does the rest period begin, or loading would
// count as rest. The results are in the counters; the reported time mostly consists of the fixed
// waits.
constexpr int kMessages = 200;
constexpr int kPictureEvery = 10;
constexpr int kRestMsec = 5000;
// These three divide evenly: 1,000 / 500 gives 2 strokes, each of 500 / 10 = 50 moves. The stroke
// count is an integer division, so a remainder would be dropped.
constexpr int kDragPoints = 1000;
constexpr int kStrokePoints = 500;
constexpr int kDragStep = 10;

void runEventLoopFor(int msec)
{
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

//! A picture of the media folder, as a received or sent picture is kept there, by its address.
QString storedPicture(int index)
{
    // Sizes vary so that rows differ in height: index 7 gives 240 × 150.
    QImage image(160 + 40 * (index % 5), 120 + 30 * (index % 3), QImage::Format_RGB32);
    // The colour stays valid up to index 23 (red 247, blue 39); at 24 red would be 256, outside
    // QColor's range. The conversation uses 0 to 19.
    image.fill(QColor(40 + 9 * index, 120, 200 - 7 * index));
    const QString path = Utils::cachePathForMedia(QStringLiteral("rest-%1.png").arg(index));
    image.save(path, "PNG");
    return QUrl::fromLocalFile(path).toString();
}

//! The conversation with one contact: every tenth message a picture, every second one the user's
//! own; every fourth picture's address gives nothing.
QEVTopicPtr pictureConversation()
{
    // Runs on the first call only. An id of 0 means the fill failed, and it is kept, so later
    // calls do not try again.
    static const qint64 topicId = [] {
        falen::bench::smallSchool();
        QEVSQLiteDatabase* db = QEVSQLiteHandler::handler().db();
        const qint64 contact = LargeSchoolFixture::kFirstContactId;
        // Starts 200 minutes back, and each message moves the clock on by one before it is stored,
        // so message 0 is 199 minutes old and message 199 carries the present time.
        qint64 clock = QEVClock::currentMSecsSinceEpoch() - qint64(kMessages) * 60000;
        const auto topic = db->insert(
            "insert into topic_table (topic_name, topic_receiver_id, topic_receiver_type, "
            "topic_create_time, topic_unread_count) values (?,?,?,?,?)",
            QStringLiteral("相册"), contact, qint16(TopicReceiverType::Contact),
            QDateTime::fromMSecsSinceEpoch(clock), 0);
        if (!topic)
            return qint64(0);
        for (int m = 0; m < kMessages; ++m) {
            clock += 60000;
            const bool own = m % 2 == 1;
            // True for messages 9, 19 and so on up to 199, which number the pictures 0 to 19.
            const bool isPicture = m % kPictureEvery == kPictureEvery - 1;
            const int picture = m / kPictureEvery;
            // Pictures 3, 7, 11, 15 and 19 get the address that fails, so message 39 is the first
            // of them; the other fifteen are written to the media folder here.
            const QString content = !isPicture ? QStringLiteral("第%1条：明天上午九点开家长会。").arg(m)
                : picture % 4 == 3 ? QStringLiteral("http://127.0.0.1:9/gone-%1.png").arg(picture)
                                   : storedPicture(picture);
            const auto id = db->insert(
                "insert into message_table (message_originate_id, message_sender_id, "
                "message_topic_id, message_content, message_content_type, message_recive_time, "
                "message_audio_len, message_reply_state, message_reply_content) "
                "values (?,?,?,?,?,?,?,?,?)",
                qint64(700000000 + m), own ? LargeSchoolFixture::kOwnUserId : contact, *topic,
                content,
                quint64(isPicture ? MessageContentType::Picture : MessageContentType::Text),
                QDateTime::fromMSecsSinceEpoch(clock), 0, qint64(0), QString());
            if (!id)
                return qint64(0);
            if (own)
                db->run("insert into message_state_table (message_id, message_terminate_id, "
                        "message_receiver_user_id, message_state) values (?,?,?,?)",
                        *id, qint64(710000000 + m), contact, 4);
        }
        // The rows went straight into the database, so both handlers have to load before the topic
        // can be looked up through them.
        QEVContactDataHandler::handler()->loadContact();
        QEVMessageDataHandler::handler()->loadTopics();
        return *topic;
    }();
    return QEVMessageDataHandler::handler()->getTopicWithTopicId(topicId);
}

//! Counts the frames a widget paints while it lives.
class FrameCounter : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so the counter needs no
    // removal of its own.
    explicit FrameCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int frames() const { return m_frames; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on this one widget, so paints of its children are not counted. Returning
        // false lets the event go on to the widget; true would stop it from painting.
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++m_frames;
        return false;
    }

private:
    QWidget* m_widget;
    int m_frames = 0;
};

void sendMouse(QWindow* window, QEvent::Type type, QPoint at)
{
    // Qt reports the buttons held after the event, so a release carries none while press and move
    // carry the left one.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), window->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    // Sent to the native window rather than to a widget, so Qt finds the widget under the point
    // and handles the grab as for real input.
    QCoreApplication::sendEvent(window, &event);
    // Lets the repaint asked for by this event happen before the next one, so that moves are not
    // merged into fewer frames.
    QCoreApplication::processEvents();
}

void BM_ChatWithPicturesAtRest(benchmark::State& state)
{
    const QEVTopicPtr topic = pictureConversation();
    if (!topic) {
        state.SkipWithError("no conversation");
        return;
    }
    auto window = std::make_unique<QEVWindow>();
    auto* stack = new QEVNavigationViewController(new QEVViewController());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    QCoreApplication::processEvents();
    double restPercent = 0;
    int frames = 0;
    double msPerFrame = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QEVMessageDataHandler::handler()->loadTopicMsgs(topic);
        // The screen takes no topic as an argument, so the handler must know the current one
        // before it is built.
        QEVMessageDataHandler::handler()->setTopic(topic);
        auto* chat = new QEVChatViewController();
        stack->pushViewController(chat, false);
        QCoreApplication::processEvents();
        // Older pages until the store has given every message, then back at the newest.
        for (qsizetype before = -1; before != topic->mMsgs.size();) {
            // Starting from -1 guarantees at least one refresh; the loop ends with the first that
            // adds nothing, for instance when 200 messages stay 200.
            before = topic->mMsgs.size();
            chat->refresh();
            QCoreApplication::processEvents();
        }
        chat->scrollToBottom();
        rows = chat->messageItems().size();
        runEventLoopFor(2000); // the pictures on screen loaded, or failed

        const double restStart = falen::bench::threadCpuMs();
        runEventLoopFor(kRestMsec);
        // 25 ms of processor time in the 5,000 ms of rest gives 0.5 %.
        restPercent = (falen::bench::threadCpuMs() - restStart) * 100.0 / kRestMsec;

        QEVTableView* table = chat->table();
        QWindow* handle = window->windowHandle();
        // Created after the rest period, so it counts only paints caused from here on.
        FrameCounter counter(table);
        // Mapped to window coordinates because the events go to the window: the middle of the
        // table, 40 points below its top edge.
        const QPoint top = table->mapTo(window.get(), QPoint(table->width() / 2, 40));
        const double dragStart = falen::bench::threadCpuMs();
        // Two strokes of 500 points, each within the window.
        for (int stroke = 0; stroke < kDragPoints / kStrokePoints; ++stroke) {
            QPoint at = top;
            sendMouse(handle, QEvent::MouseButtonPress, at);
            for (int moved = 0; moved < kStrokePoints; moved += kDragStep) {
                at += QPoint(0, kDragStep);
                sendMouse(handle, QEvent::MouseMove, at);
            }
            sendMouse(handle, QEvent::MouseButtonRelease, at);
        }
        // Read before the screen is popped, so that paints from leaving it are not added.
        frames = counter.frames();
        // The time covers handling the moves as well as painting: 300 ms over 100 frames gives 3
        // ms. No frames gives 0 rather than a division by zero.
        msPerFrame = frames > 0 ? (falen::bench::threadCpuMs() - dragStart) / frames : 0;

        stack->popToRootViewController(false);
        QCoreApplication::processEvents();
        // processEvents() does not run deletions posted outside an event loop, so they are asked
        // for by name; a screen closed through deleteLater() would otherwise live on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = double(rows);
    state.counters["restCpuPercent"] = restPercent;
    state.counters["dragFrames"] = frames;
    state.counters["dragCpuMsPerFrame"] = msPerFrame;
}
BENCHMARK(BM_ChatWithPicturesAtRest)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
