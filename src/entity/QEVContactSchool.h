/*
 * Keeps one school's id and name together with its members, and supplies the school's name
 * wherever a contact's display name is asked for.
 */
#pragma once

#include "entity/QEVContactUser.h"

#include <QList>

//! A school with its members.
class QEVContactSchool : public QEVContactBase {
public:
    qint64 schoolId = 0;
    QString schoolName;
    QList<QEVContactUserPtr> users;

    QString displayName() const override { return schoolName; }
};

using QEVContactSchoolPtr = std::shared_ptr<QEVContactSchool>;
