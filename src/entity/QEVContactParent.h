#pragma once

#include "entity/QEVContactUser.h"

#include <QStringList>

//! A parent contact with the child's information of parent_info_table.
class QEVContactParent : public QEVContactUser {
public:
    bool isVisiable = false;
    qint64 childId = 0;
    QString childAvatarAdress;
    QString childName;
    qint8 childSex = 0;
    QString childBirthday;
    QStringList childClassInfo;
};
