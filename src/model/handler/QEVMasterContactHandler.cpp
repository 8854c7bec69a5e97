/*
 * Keeps the administrator contact tree of schools, their classes and the people in them, in memory
 * and in the store. Loading tries memory, then the store, and asks the server only when both are
 * empty. The reply arrives later as a notification, is written to the store and is read back from
 * there, so the tree in memory is built in one place only. The school list and the cache by school
 * id share the same objects.
 */
#include "model/handler/QEVMasterContactHandler.h"
#include "model/handler/QEVSharedInstance.h"

#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVChatConnection.h"
#include "protocol/contacts/QEVMasterContactProtocol.h"
#include "store/QEVSQLiteHandler.h"

namespace {

//! The administrator contact tree asks for group type 1.
constexpr qint8 kMasterGroupType = 1;

} // namespace

QEVMasterContactHandler::QEVMasterContactHandler() {
    // The connection posts the decoded tree reply (shared or by value).
    QEVNotificationCenter::defaultCenter()->observe(
        QEVMasterContactNotify, this, [this](const QVariant& object) {
            // A shared pointer is tried first; value() gives a null one when the variant holds
            // something else, and the by-value form is tested next. A payload of neither kind is
            // ignored.
            if (const auto reply = object.value<std::shared_ptr<QEVMasterContactProtocol>>())
                updateMasterContacts(reply->groups);
            else if (object.canConvert<QEVMasterContactProtocol>())
                updateMasterContacts(object.value<QEVMasterContactProtocol>().groups);
        });
}

// The hub forgets an observer when its context object is destroyed; no call back into the hub
// here, which may be gone already when the process ends.
QEVMasterContactHandler::~QEVMasterContactHandler() = default;

QEVMasterContactHandler* QEVMasterContactHandler::handler() {
    return QEVSharedInstance<QEVMasterContactHandler>::get(
        [] { return new QEVMasterContactHandler(); });
}

void QEVMasterContactHandler::resetForTesting() {
    QEVSharedInstance<QEVMasterContactHandler>::reset();
}

// Gives a null pointer for a school id that is not loaded.
QEVMasterContactSchoolPtr QEVMasterContactHandler::getMasterSchool(qint64 schoolId) const {
    return m_masterSchoolsCache.value(schoolId);
}

void QEVMasterContactHandler::loadAllMasterContacts() {
    // The list is tested twice because the load in between may fill it. With stored schools the
    // first call ends there; with none, the request goes out and the tree stays empty until the
    // reply comes.
    if (m_masterSchools.isEmpty())
        loadMasterContactFromDB();
    if (m_masterSchools.isEmpty())
        requestMasterContacts();
}

void QEVMasterContactHandler::requestMasterContacts() {
    QEVChatConnection::current()->getMasterContactWithGrouptype(kMasterGroupType);
}

void QEVMasterContactHandler::updateMasterContacts(
    const std::optional<QList<QEVMasterContactSchoolPtr>>& schools) {
    // A reply cut inside its schools carries none: the stored tree is shown as it is.
    if (schools)
        QEVSQLiteHandler::handler().insertMasterContacts(*schools);
    loadMasterContactFromDB();
}

// Runs one query for the schools, one per school for its classes and one per class for its people:
// 2 schools with 3 classes each take 1 + 2 + 6 = 9 queries. The cache is cleared first, so schools
// that are no longer stored cannot be found by id.
void QEVMasterContactHandler::loadMasterContactFromDB() {
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    QList<QEVMasterContactSchoolPtr> schools;
    m_masterSchoolsCache.clear();
    const QEVSQLiteResult schoolRows = store.queryAllMasterSchools();
    for (int s = 0; s < schoolRows.size(); ++s) {
        auto school = std::make_shared<QEVMasterContactSchool>();
        school->schoolId = schoolRows.int64(s, QStringLiteral("school_id"));
        school->schoolName = schoolRows.text(s, QStringLiteral("school_name"));
        QList<QEVMasterContactClassPtr> classes;
        const QEVSQLiteResult classRows = store.queryAllMasterClassesWithSchoolId(school->schoolId);
        for (int c = 0; c < classRows.size(); ++c) {
            auto schoolClass = std::make_shared<QEVMasterContactClass>();
            schoolClass->classId = classRows.int64(c, QStringLiteral("class_id"));
            schoolClass->schoolId = school->schoolId;
            schoolClass->className = classRows.text(c, QStringLiteral("class_name"));
            schoolClass->classType = classRows.int8(c, QStringLiteral("class_type"));
            QList<QEVMasterContactUserPtr> people;
            const QEVSQLiteResult personRows =
                store.queryAllMasterContactsWithClassId(schoolClass->classId);
            for (int p = 0; p < personRows.size(); ++p) {
                auto person = std::make_shared<QEVMasterContactUser>();
                person->classId = schoolClass->classId;
                person->userId = personRows.int64(p, QStringLiteral("contact_id"));
                person->userName = personRows.text(p, QStringLiteral("contact_name"));
                person->role = personRows.int8(p, QStringLiteral("contact_role"));
                person->avatar = personRows.text(p, QStringLiteral("contact_avatar"));
                person->pinyin = personRows.text(p, QStringLiteral("contact_pinyin_name"));
                people.append(person);
            }
            schoolClass->contacts = people;
            classes.append(schoolClass);
        }
        school->classes = classes;
        schools.append(school);
        m_masterSchoolsCache.insert(school->schoolId, school);
    }
    // The list is replaced only once the whole tree is built, while the cache fills school by
    // school.
    m_masterSchools = std::move(schools);
}

// Clears memory only; no stored row is touched, so a later loadAllMasterContacts() reads the store
// again.
void QEVMasterContactHandler::logout() {
    m_masterSchools.clear();
    m_masterSchoolsCache.clear();
}
