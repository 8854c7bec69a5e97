/*
 * Turns a school's users into lettered sections and serves them to a table with headers and a side
 * index. reloadContact() builds the sections, and the table methods then read only that result, so
 * the rows, headers and index agree with each other. It runs once when the view loads and has to
 * be called again after the school's users change.
 */
#pragma once

#include "entity/QEVContactSchool.h"
#include "model/models/QEVContactSections.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>
#include <QStringList>

//! The teachers of one school under their initial letters, with a side index; anything without
//! a letter files under "*". A teacher opens the contact profile.
class QEVSchoolTeacherListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 55;

    explicit QEVSchoolTeacherListViewController(const QEVContactSchoolPtr& school,
                                                QWidget* parent = nullptr);

    static QList<QEVContactSection> buildSections(const QList<QEVContactUserPtr>& teachers);

    const QEVContactSchoolPtr& school() const { return m_school; }
    const QList<QEVContactSection>& sections() const { return m_sections; }
    //! Builds the sections and reloads the table.
    void reloadContact();
    // Null if the position has no user; callers have to test the result.
    QEVContactUserPtr userAtIndexPath(const QEVIndexPath& indexPath) const;
    QEVTableView* table() override;

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    QStringList sectionIndexTitlesForTableView(QEVTableView* tableView) override;
    int sectionForSectionIndexTitle(QEVTableView* tableView, const QString& title,
                                    int index) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    // Never null: the constructor puts an empty school in place of a null one.
    QEVContactSchoolPtr m_school;
    QStringList m_sectionIndex;
    // A snapshot taken by reloadContact(), not a live view of the school's users.
    QList<QEVContactSection> m_sections;
    QPointer<QEVTableView> m_table;
};
