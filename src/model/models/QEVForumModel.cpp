#include "model/models/QEVForumModel.h"

#include "model/entity/QEVForum.h"
#include "store/QEVSQLiteHandler.h"

namespace {
std::unique_ptr<QEVForumModel>& instanceStorage()
{
    static std::unique_ptr<QEVForumModel> instance;
    return instance;
}
} // namespace

QEVForumModel::QEVForumModel()
    : m_forumArray(QEVSQLiteHandler::handler().queryForums())
{
}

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
