#pragma once

#include "entity/QEVContactUser.h"

#include <QStringList>

//! A teacher contact with the extra information of teacher_info_table.
class QEVContactTeacher : public QEVContactUser {
public:
    bool isVisiable = false;
    QString honor;
    QStringList classInfo;
};
