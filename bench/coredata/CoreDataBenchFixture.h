#pragma once

#include "entity/QEVMessage.h"
#include "protocol/contacts/QEVContactParentProtocol.h"

#include <QList>

namespace falen::bench {

//! The databases the core-data benchmarks run on.
class CoreDataBenchFixture {
public:
    static constexpr qint64 kFirstTeacher = 3'000'000;

    //! The account of the large-school database, generated once per process.
    static qint64 largeSchoolUser();
    //! A new account whose address book holds `teachers` teachers, one per cloud session.
    static qint64 freshUserWithTeachers(int teachers);
    //! A pushed update of parent `index` of the large school; `round` changes its remark name.
    static QEVContactParentProtocolParent largeSchoolParent(int index, int round);
    //! The `count` newest messages of cloud session `session`, all from its teacher.
    static QList<QEVMessagePtr> cloudPage(int session, int count);
};

} // namespace falen::bench
