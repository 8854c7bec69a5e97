#pragma once

#include "entity/QEVMasterContactSchool.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

//! The school → class → person tree of administrator-notice receivers: asked of the server,
//! stored, and rebuilt from the store. One shared instance.
class QEVMasterContactHandler : public QObject {
    Q_OBJECT

public:
    static QEVMasterContactHandler* handler();
    //! Test-only: drops the instance.
    static void resetForTesting();
    ~QEVMasterContactHandler() override;

    QList<QEVMasterContactSchoolPtr> masterSchools() const { return m_masterSchools; }
    QEVMasterContactSchoolPtr getMasterSchool(qint64 schoolId) const;

    //! Reads the stored tree, and asks the server for it when none is stored.
    void loadAllMasterContacts();
    void requestMasterContacts();
    //! Stores a tree reply and rebuilds the tree from the store.
    void updateMasterContacts(const std::optional<QList<QEVMasterContactSchoolPtr>>& schools);
    void loadMasterContactFromDB();
    void logout();

private:
    QEVMasterContactHandler();
    QList<QEVMasterContactSchoolPtr> m_masterSchools;
    QHash<qint64, QEVMasterContactSchoolPtr> m_masterSchoolsCache;
};
