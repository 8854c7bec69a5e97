#include "model/models/QEVForumModel.h"

#include "entity/QEVForum.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVChatConnection.h"
#include "store/QEVSQLiteHandler.h"

namespace {
std::unique_ptr<QEVForumModel>& instanceStorage()
{
    static std::unique_ptr<QEVForumModel> instance;
    return instance;
}
} // namespace

QEVForumModel::QEVForumModel()
{
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyForumList), this, [this](const QVariant& object) {
            if (object.canConvert<ForumList>())
                responesForums(object.value<ForumList>());
        });
    // Nobody listens yet: the shell reads the list when it is built.
    fetchFormsFromLocalDB();
}

QEVForumModel::~QEVForumModel() = default;

QEVForumModel* QEVForumModel::shareForumModel()
{
    auto& instance = instanceStorage();
    if (!instance)
        instance.reset(new QEVForumModel());
    return instance.get();
}

void QEVForumModel::resetForTesting()
{
    instanceStorage().reset();
}

void QEVForumModel::requestForums()
{
    QEVChatConnection* connection = QEVChatConnection::current();
    if (connection->isConnected())
        connection->requestForumList();
    else
        fetchFormsFromLocalDB();
}

void QEVForumModel::fetchFormsFromLocalDB()
{
    m_forumArray = QEVSQLiteHandler::handler().queryForums();
    Q_EMIT didReceiveForumArray(this, m_forumArray);
}

void QEVForumModel::responesForums(const ForumList& forums)
{
    ForumList received;
    received.reserve(forums.size());
    for (const auto& forum : forums) {
        if (forum)
            received.append(std::make_shared<QEVForum>(*forum));
    }
    m_forumArray = received;
    // The store's copy is what the next start shows; read back, the records are fresh and
    // unchecked. A list the store refused (or no open database) still stands for this run.
    if (QEVSQLiteHandler::handler().insertIntoForumWithForums(received)) {
        fetchFormsFromLocalDB();
        return;
    }
    qCWarning(lcFalen) << "board list not stored; kept in memory only";
    Q_EMIT didReceiveForumArray(this, m_forumArray);
}

void QEVForumModel::forumListRefused()
{
    if (m_forumArray.isEmpty())
        fetchFormsFromLocalDB();
}

void QEVForumModel::logout()
{
    m_forumArray.clear();
    Q_EMIT didReceiveForumArray(this, m_forumArray);
}
