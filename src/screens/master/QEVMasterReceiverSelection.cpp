/*
 * Turns the marks on a school's classes and people into a three-state check, a shortest list of
 * chosen items, and the ids and text that a notice is sent with. States are derived upwards,
 * people to class and class to school, and chosenList() relies on both being current.
 * receiversOf() then reduces the list to ids, and the JSON functions write those out.
 */
#include "screens/master/QEVMasterReceiverSelection.h"

#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterContactUser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace QEVMasterReceiverSelection {

namespace State = RecipientSelectionState;

quint64 classStateFromUsers(const QEVMasterContactClass& cls)
{
    const QList<QEVMasterContactUserPtr> users = cls.contacts.value_or(QList<QEVMasterContactUserPtr>{});
    qsizetype marked = 0;
    for (const auto& user : users)
        marked += user->isChecked ? 1 : 0;
    // Tested before the comparison with the size, so a class without people is None and not All.
    // Of 3 people, 0 marked gives None, 1 gives Some and 3 gives All.
    if (marked == 0)
        return State::None;
    return marked == users.size() ? State::All : State::Some;
}

quint64 schoolStateFromClasses(const QEVMasterContactSchool& school)
{
    const QList<QEVMasterContactClassPtr> classes = school.classes.value_or(QList<QEVMasterContactClassPtr>{});
    const auto every = [&classes](quint64 state) {
        return std::all_of(classes.cbegin(), classes.cend(),
                           [state](const auto& cls) { return cls->classState() == state; });
    };
    // One class in Some is enough to fail both tests and make the school Some, as is a mix of All
    // and None.
    if (every(State::All))
        return State::All;
    return every(State::None) ? State::None : State::Some;
}

QList<Item> chosenList(const QEVMasterContactSchool& school,
                       const std::shared_ptr<QEVMasterContactSchool>& self)
{
    // `self` must point to the same object as `school`: the state is read from one and the other
    // goes into the list.
    if (school.schoolState() == State::All)
        return {self};
    QList<Item> items;
    for (const auto& cls : school.classes.value_or(QList<QEVMasterContactClassPtr>{})) {
        if (cls->classState() == State::All) {
            items << cls;
        } else if (cls->classState() == State::Some) {
            // Single marks count only in a class that is Some; for All and None the stored class
            // state decides.
            for (const auto& user : cls->contacts.value_or(QList<QEVMasterContactUserPtr>{})) {
                if (user->isChecked)
                    items << user;
            }
        }
    }
    return items;
}

quint64 toggledState(quint64 state)
{
    // A partly marked item becomes fully marked first; the next toggle clears it.
    return state == State::All ? State::None : State::All;
}

Receivers receiversOf(const QList<Item>& items)
{
    Receivers receivers;
    // A lone school is sent as the ids of its classes, with no members, under the school's name.
    if (items.size() == 1) {
        if (const auto* school = std::get_if<QEVMasterContactSchoolPtr>(&items.first())) {
            receivers.text = (*school)->schoolName;
            for (const auto& cls : (*school)->classes.value_or(QList<QEVMasterContactClassPtr>{}))
                receivers.classIds << cls->classId;
            return receivers;
        }
    }
    QStringList classNames;
    QStringList people;
    for (const Item& item : items) {
        if (const auto* cls = std::get_if<QEVMasterContactClassPtr>(&item)) {
            classNames << (*cls)->className;
            receivers.classIds << (*cls)->classId;
        } else if (const auto* user = std::get_if<QEVMasterContactUserPtr>(&item)) {
            people << (*user)->userName;
            receivers.members << (*user)->userId;
        }
    }
    // Class names come before people whatever the order of the items. Class "A" with id 1 and
    // person "X" with id 7 give the text "A、X", classIds 1 and members 7.
    receivers.text = (classNames + people).join(QStringLiteral("、"));
    return receivers;
}

QJsonObject receiversObject(const Receivers& receivers)
{
    QJsonArray classIds;
    for (const qint64 id : receivers.classIds)
        classIds.append(id);
    QJsonArray members;
    for (const qint64 id : receivers.members)
        members.append(id);
    QJsonObject object;
    object.insert(QStringLiteral("classIds"), classIds);
    object.insert(QStringLiteral("members"), members);
    // The three keys are present even when their arrays are empty, and groupIds is empty in each
    // case.
    object.insert(QStringLiteral("groupIds"), QJsonArray());
    return object;
}

QByteArray receiversJson(const Receivers& receivers)
{
    return QJsonDocument(receiversObject(receivers)).toJson(QJsonDocument::Indented);
}

} // namespace QEVMasterReceiverSelection
