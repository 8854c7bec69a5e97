/*
 * Keeps the selection state of a school, its classes and their users, and describes each as text.
 * All or None set on a school passes down through setClassState() to every user's isChecked. Other
 * states are only recorded at the level where they are set. Nothing passes upwards, so a caller
 * that changes a class must bring the school's state up to date itself.
 */
#include "model/entity/QEVMasterContactSchool.h"

#include "model/entity/QEVMasterContactClass.h"
#include "model/entity/QEVMasterContactUser.h"

QString QEVMasterContactUser::description() const
{
    return QStringLiteral("<QEVMasterContactUser: %1> userId:%2 userName:%3 pinyin:%4 role:%5 "
                          "avatar:%6 classId:%7 isChecked:%8")
        .arg(quintptr(this), 0, 16)
        .arg(userId)
        .arg(userName, pinyin)
        .arg(role)
        .arg(avatar)
        .arg(classId)
        .arg(isChecked);
}

void QEVMasterContactClass::setClassState(quint64 state)
{
    m_classState = state;
    // Any state but All and None leaves the users' own checks as they are; a class without a
    // contact list just keeps the state.
    if ((state != RecipientSelectionState::All && state != RecipientSelectionState::None)
        || !contacts)
        return;
    for (const QEVMasterContactUserPtr& user : *contacts)
        user->isChecked = state == RecipientSelectionState::All;
}

QString QEVMasterContactClass::description() const
{
    return QStringLiteral("<QEVMasterContactClass: %1> classId:%2 schoolId:%3 className:%4 "
                          "classType:%5 contacts:%6 isExpand:%7 classState:%8")
        .arg(quintptr(this), 0, 16)
        .arg(classId)
        .arg(schoolId)
        .arg(className)
        .arg(classType)
        .arg(contacts ? contacts->size() : 0)
        .arg(isExpand)
        .arg(m_classState);
}

void QEVMasterContactSchool::setSchoolState(quint64 state)
{
    m_schoolState = state;
    if ((state != RecipientSelectionState::All && state != RecipientSelectionState::None)
        || !classes)
        return;
    // Goes through the setter so that each class checks its own users: None on a school with two
    // classes clears both classes and everyone in them.
    for (const QEVMasterContactClassPtr& schoolClass : *classes)
        schoolClass->setClassState(state);
}

QString QEVMasterContactSchool::description() const
{
    return QStringLiteral("<QEVMasterContactSchool: %1> schoolId:%2 schoolName:%3 classes:%4 "
                          "schoolState:%5")
        .arg(quintptr(this), 0, 16)
        .arg(schoolId)
        .arg(schoolName)
        .arg(classes ? classes->size() : 0)
        .arg(m_schoolState);
}
