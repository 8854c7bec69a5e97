#pragma once

#include <QList>
#include <QString>

class QEVContactUser;

//! Kinds of the profile's rows; the kind picks the row's cell.
enum class ContactDetailRowType {
    Phone = 1,
    RemarkName = 2,
    Child = 4,
    Actions = 5,
    MultilineText = 8,
    Classes = 9,
};

struct QEVContactDetailRow {
    QString title;
    QString content;
    ContactDetailRowType type = ContactDetailRowType::Phone;
    qreal height = 0;
};

//! One section of the profile with the views above and below its rows.
struct QEVContactDetailSection {
    enum class Header { Spacer, Teacher, Parent, Public };
    enum class Footer { Spacer, Public };
    Header header = Header::Spacer;
    Footer footer = Footer::Spacer;
    QList<QEVContactDetailRow> items;
};

namespace QEVContactDetailLayout {

inline constexpr qreal kPersonHeaderHeight = 100;
inline constexpr qreal kPublicHeaderHeight = 110;
inline constexpr qreal kPublicFooterHeight = 50;
inline constexpr qreal kActionRowHeight = 65;
//! No row of the profile is lower, whatever its text needs.
inline constexpr qreal kMinRowHeight = 55;

//! What the profile of the contact shows on a screen `screenWidth` wide, by the contact's kind
//! (teacher, parent, public account) and whether the school preset it; no contact or another
//! kind shows nothing.
QList<QEVContactDetailSection> sections(const QEVContactUser* contact, qreal screenWidth);

qreal headerHeight(QEVContactDetailSection::Header header);
qreal footerHeight(QEVContactDetailSection::Footer footer);

//! The width of each action button: three share the row, two when there is no phone to call.
qreal actionButtonWidth(qreal screenWidth, bool canCall);

} // namespace QEVContactDetailLayout
