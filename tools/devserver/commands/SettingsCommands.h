#pragma once

#include <QJsonObject>
#include <QString>

namespace falen::devserver {

class DevCommandTable;
class DevStore;

//! Account settings: privacy switches (0x1235), profiles and their changes (0x1237, 0x1261),
//! the push token (0x1257), the silent filter (0x2122, 0x2124), red flowers (0x210B, 0x210D)
//! and course tables (0x1127, 0x1129). A new avatar is kept and served over HTTP.
void registerSettingsCommands(DevCommandTable& table);

//! The fixture's "courseTables": {"class", "days": 7 arrays of 9 names}; a table already kept
//! stays. False with the reason for an unknown class.
bool seedCourseTablesFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

//! The fixture's red-flower records ("redFlowers": per parent a count of records cycling through
//! its texts, newest first, "everyHours" apart), into a state that has none yet. On a bad entry
//! nothing is written and the error says why.
bool seedSettingsFromFixture(DevStore& store, const QJsonObject& fixture, QString* error);

} // namespace falen::devserver
