#pragma once

#include <QString>

class QLineEdit;

//! Length limits of text fields, counted in UTF-16 units as the server counts them.
namespace QEVTextLimit {

//! The text cut to at most `maxUnits` units, one unit shorter where the cut would split a
//! surrogate pair, so no half of a character is ever stored or sent.
QString cut(const QString& text, int maxUnits);

//! Keeps what the user types or pastes into `field` within `maxUnits`: an edit that would make
//! the text longer leaves its first `maxUnits` units (an extra character typed at the end
//! leaves the text as it was). Text set by the program is not limited.
void limit(QLineEdit* field, int maxUnits);

} // namespace QEVTextLimit
