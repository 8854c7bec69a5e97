#pragma once

#include "entity/QEVContactGroup.h"
#include "entity/QEVParentClassInfo.h"
#include "ui/QEVTableViewCell.h"

class QEVButton;

//! A row of the group and class pop-down: a check button, a bold grey name and a thin line at
//! the bottom. Its owner fills it; a tap on the check reports the cell through checkCell().
class QEVSelectGroupPopViewCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVSelectGroupPopViewCell(QWidget* parent = nullptr);

    //! The row's entry: a group for the teacher role, a class of the child otherwise.
    QEVContactGroupPtr group;
    QEVParentClassInfo parentClass;
    //! The row the cell was built for.
    qint64 selectedIndex = 0;

    QEVButton* checkButton() const { return m_checkButton; }
    QLabel* nameLabel() const { return m_nameLabel; }
    //! The check button's action.
    void clickCheck();

Q_SIGNALS:
    void checkCell(QEVSelectGroupPopViewCell* cell);

protected:
    void layoutSubviews() override;

private:
    QEVButton* m_checkButton;
    QLabel* m_nameLabel;
    QWidget* m_bottomLine;
};
