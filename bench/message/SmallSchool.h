#pragma once

#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"

namespace falen::bench {

//! A small school in the user's store, made once for every benchmark of the program that asks
//! (making it a second time would meet the rows of the first), its address book and conversations
//! loaded.
inline const test::LargeSchoolFixture& smallSchool()
{
    static const test::LargeSchoolFixture school = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(test::LargeSchoolFixture::kOwnUserId);
        const test::LargeSchoolFixture made =
            test::generateLargeSchool(store, test::LargeSchoolSize::small());
        QEVSetting::sharedSetting()->setUserId(test::LargeSchoolFixture::kOwnUserId);
        QEVContactDataHandler::handler()->loadContact();
        QEVMessageDataHandler::handler()->loadTopics();
        return made;
    }();
    return school;
}

} // namespace falen::bench
