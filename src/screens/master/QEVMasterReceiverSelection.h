#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <variant>

class QEVMasterContactClass;
class QJsonObject;
class QEVMasterContactSchool;
class QEVMasterContactUser;

//! The administrator's choice of receivers over the school → class → person tree: the states
//! worked out from the marks, the chosen list, and the receivers sent with a notice.
namespace QEVMasterReceiverSelection {

//! A chosen receiver: a whole school (only ever alone), a whole class or one person.
using Item = std::variant<std::shared_ptr<QEVMasterContactSchool>,
                          std::shared_ptr<QEVMasterContactClass>,
                          std::shared_ptr<QEVMasterContactUser>>;

//! None without a marked person (so a class without people is None), All when all are, else Some.
quint64 classStateFromUsers(const QEVMasterContactClass& cls);
//! All when every class is All (so a school without classes is All), None when every class is
//! None, else Some.
quint64 schoolStateFromClasses(const QEVMasterContactSchool& school);
//! The school alone when it is All; else each All class, and the marked people of each Some
//! class, in tree order.
QList<Item> chosenList(const QEVMasterContactSchool& school,
                       const std::shared_ptr<QEVMasterContactSchool>& self);
//! The state a check turns to when tapped: None and Some become All, All becomes None.
quint64 toggledState(quint64 state);

//! What a choice sends and shows.
struct Receivers {
    QString text;
    QList<qint64> classIds;
    QList<qint64> members;
};
//! A school travels as all its classes; classes come before people in the text and the ids.
Receivers receiversOf(const QList<Item>& items);
//! {"classIds", "members", "groupIds": []}.
QJsonObject receiversObject(const Receivers& receivers);
//! The same object as indented UTF-8 JSON.
QByteArray receiversJson(const Receivers& receivers);

} // namespace QEVMasterReceiverSelection
