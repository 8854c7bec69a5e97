#include "model/models/QEVConversationListBuilder.h"

#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVWorkerThread.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"

#include <QTimer>

QEVConversationListBuilder::QEVConversationListBuilder(InputSource source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_worker(std::make_unique<QEVWorkerThread>(QStringLiteral("message.list.queue")))
    , m_due(std::make_unique<QTimer>())
{
    // Wall-clock time on purpose: the spacing protects the main thread, whatever the app's clock.
    m_due->setSingleShot(true);
    connect(m_due.get(), &QTimer::timeout, this, &QEVConversationListBuilder::start);
}

QEVConversationListBuilder::~QEVConversationListBuilder()
{
    // After the thread has stopped nothing can post to this object any more; a result already
    // posted is discarded with it.
    m_worker.reset();
}

void QEVConversationListBuilder::requestBuild()
{
    m_pending = true;
    if (!m_building)
        startWhenDue();
}

void QEVConversationListBuilder::startWhenDue()
{
    if (m_due->isActive())
        return;
    const qint64 wait = m_sinceStart.isValid() ? kMinIntervalMsec - m_sinceStart.elapsed() : 0;
    if (wait > 0)
        m_due->start(int(wait));
    else
        start();
}

void QEVConversationListBuilder::start()
{
    m_due->stop();
    Input input = m_source ? m_source() : Input();
    m_runningTopics = std::move(input.topics);
    m_building = true;
    m_pending = false;
    ++m_buildCount;
    m_sinceStart.start();
    // Only the job holds its snapshot, so the measuring state made on the building thread is
    // dropped there too.
    auto snapshot = std::make_shared<QEVConversationSnapshot>(std::move(input.snapshot));
    m_worker->post([this, snapshot = std::move(snapshot)]() mutable {
        QEVConversationSections built = buildConversationSections(*snapshot);
        snapshot.reset();
        QMetaObject::invokeMethod(
            this, [this, built = std::move(built)]() mutable { finished(std::move(built)); },
            Qt::QueuedConnection);
    });
}

void QEVConversationListBuilder::finished(QEVConversationSections built)
{
    const QList<QEVTopicPtr> topics = std::move(m_runningTopics);
    m_runningTopics.clear();
    m_building = false;
    attachTopics(built, topics);
    Q_EMIT sectionsReady(built.sections);
    if (m_pending)
        startWhenDue();
}

void QEVConversationListBuilder::attachTopics(QEVConversationSections& built,
                                              const QList<QEVTopicPtr>& topics)
{
    for (int index : std::as_const(built.publicAccountIndexes)) {
        if (const QEVTopicPtr& topic = topics.value(index))
            topic->isSendToPublicAcount = true;
    }
    for (QEVConversationSection& section : built.sections) {
        for (QEVConversationRow& row : section.rows) {
            if (row.kind == QEVConversationRow::Kind::Conversation)
                row.topic = topics.value(row.index);
        }
    }
}

QEVConversationListBuilder::Input QEVConversationListBuilder::inputFromModel(
    const std::optional<QEVMasterMessage>& notice, QEVConversationSnapshot::TitleWidth titleWidth)
{
    Input input;
    input.topics = QEVMessageDataHandler::handler()->loadedTopics();
    // A teacher's conversation whose newest messages are still to come is not listed by the
    // class-wide texts it holds.
    input.topics.removeIf([](const QEVTopicPtr& topic) { return topic && topic->awaitsOwnHistory; });
    QEVConversationSnapshot& snapshot = input.snapshot;
    snapshot.conversations.reserve(size_t(input.topics.size()));
    for (const QEVTopicPtr& topic : std::as_const(input.topics)) {
        QEVConversationSnapshot::Conversation c;
        if (topic) {
            c.topicId = topic->mTopicId;
            c.receiverId = topic->mReceiverId;
            c.receiverType = topic->mReceiverType;
            c.title = topic->mTopicTilte;
            c.latest = topic->mLatestRecTime;
            c.isTop = topic->isTop;
        }
        snapshot.conversations.push_back(std::move(c));
    }
    // Before the address book is read (start-up shows the list first) no conversation is known
    // to be a public account's; the read announces itself and the list is built again.
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    if (!book->isReadPutOff()) {
        for (const QEVContactUserPtr& account : book->publicAccounts()) {
            if (account && account->contactType == ContactType::PublicAccount)
                snapshot.publicAccountIds.insert(account->contactID);
        }
    }
    snapshot.notice = notice;
    snapshot.avatarURL = QEVSetting::sharedSetting()->avatarURL();
    snapshot.now = QEVClock::now();
    snapshot.timeZone = QTimeZone::systemTimeZone();
    snapshot.titleWidth = std::move(titleWidth);
    return input;
}
