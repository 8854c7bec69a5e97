#include "screens/forum/QEVTopicListViewController.h"

#include "entity/QEVForum.h"
#include "model/models/QEVForumModel.h"

QEVTopicListViewController::QEVTopicListViewController(std::shared_ptr<QEVForum> forum,
                                                       QWidget* parent)
    : QEVViewController(parent)
    , m_forum(std::move(forum))
{
    setTitle(m_forum && !m_forum->forumName.isEmpty() ? m_forum->forumName
                                                      : QStringLiteral("班级圈"));
}

QEVBarButtonItem* QEVTopicListViewController::leftBarButtonItem()
{
    if (QEVForumModel::shareForumModel()->forumArray().size() < 2)
        return nullptr;
    return QEVViewController::leftBarButtonItem();
}
