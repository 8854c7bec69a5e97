#pragma once

#include "screens/contacts/QEVContactsGroupCell.h"

//! One contact of a group row's inner list: its check button (selectable style) and its name.
class QEVContactsSubCell : public QEVContactsGroupCell {
    Q_OBJECT
public:
    QEVContactsSubCell(const QEVContactUserPtr& contact, qint64 style, QWidget* parent = nullptr);
    QEVContactsSubCell(const QEVContactUserPtr& contact, const QString& reuseIdentifier,
                       QWidget* parent = nullptr);

    void layoutContactSelectedSubCell();
    void layoutContactNormalSubCell();
    //! Flips the contact's mark and tells the group row.
    void subCheckedButtonSelected();

Q_SIGNALS:
    void updateGroupCellWithCell(QEVContactsSubCell* cell, const QEVContactUserPtr& contact);
};
