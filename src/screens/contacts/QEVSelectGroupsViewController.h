#pragma once

#include "entity/QEVContactGroup.h"
#include "ui/QEVViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class QEVButton;
class QScrollArea;

//! The footer strip of the receiver chooser: the checked groups as chips running left to right,
//! each removed by a tap, beside "确定(n组)". The strip holds the chooser's own list (not a
//! copy); it takes chips out of it, the chooser adds and removes groups.
class QEVSelectGroupsViewController : public QEVViewController {
    Q_OBJECT
public:
    using GroupList = std::shared_ptr<QList<QEVContactGroupPtr>>;
    static constexpr int kHeight = 49;

    explicit QEVSelectGroupsViewController(QWidget* parent = nullptr);

    //! The width of a chip along the strip: the name in bold 12 plus 16.
    static int chipExtent(const QString& groupName);

    const GroupList& groups() const { return m_groups; }
    //! A list replaces the chips (null keeps them); the strip scrolls to its last chip.
    void setGroups(const GroupList& groups);
    void updateButton();
    //! Removes chip r, after telling the host.
    void clickButton(int row);
    //! Prepares the conversation of the chips and tells the host when it is ready.
    void confirmButtonClicked();

    QWidget* footerView() const { return m_footerView; }
    QScrollArea* table() const { return m_table; }
    QEVButton* confirmButton() const { return m_confirmButton; }
    //! The chip buttons, in order.
    QList<QEVButton*> chips() const;

Q_SIGNALS:
    //! The user removed this group's chip; sent before the group leaves the list.
    void updateUIWithCancelSelectedGroup(const QEVContactGroupPtr& group);
    //! The conversation for the chips is prepared and open.
    void doConfirmNormal();

protected:
    void viewDidLoad() override;

private:
    void reloadChips();

    GroupList m_groups;
    QWidget* m_footerView;
    QScrollArea* m_table;
    QWidget* m_chipContent;
    QEVButton* m_confirmButton;
};
