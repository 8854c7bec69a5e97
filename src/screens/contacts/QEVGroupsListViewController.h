#pragma once

#include "entity/QEVContactBase.h"
#include "ui/QEVViewController.h"

#include <QList>

//! The public accounts (type 1, "公众号") or the user's custom groups (type 0, "群消息").
//! Only its title and its list so far.
class QEVGroupsListViewController : public QEVViewController {
    Q_OBJECT
public:
    QEVGroupsListViewController(const QList<QEVContactBasePtr>& groupList, int groupListType,
                                QWidget* parent = nullptr)
        : QEVViewController(parent)
        , m_groupList(groupList)
        , m_groupListType(groupListType)
    {
        setTitle(groupListType != 0 ? QStringLiteral("公众号") : QStringLiteral("群消息"));
    }

    const QList<QEVContactBasePtr>& groupList() const { return m_groupList; }
    int groupListType() const { return m_groupListType; }

private:
    QList<QEVContactBasePtr> m_groupList;
    int m_groupListType;
};
