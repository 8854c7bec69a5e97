#pragma once

#include "screens/contacts/QEVContactPickerViewController.h"
#include "ui/QEVSearchBar.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

class QEVContactUser;

//! The single-recipient picker ("选择接收对象"): the teachers, the parents of the same class and
//! everyone else under A-Z, with an index and a search; picking one opens the chat with that
//! contact on the main shell's selected tab. Shown as the root of a presented stack of its own.
class QEVMessageSingleSelectContactUserViewController : public QEVContactPickerViewController {
    Q_OBJECT
public:

    //! Takes the address book's contacts as they are now.
    explicit QEVMessageSingleSelectContactUserViewController(QWidget* parent = nullptr);
    ~QEVMessageSingleSelectContactUserViewController() override;

    //! "任课老师" and "同班家长" (always present) and the letter sections; catch-all "#".
    static QList<QEVContactSection>
    buildSections(const QList<std::shared_ptr<QEVContactUser>>& contacts);

    QEVTableView* table() override;
    QEVSearchBar* searchBar();
    //! The build started when the view loaded has been installed.
    bool isBuilt() const { return m_built; }
    //! Makes the contact's person conversation the open one (an unstored new one titled with the
    //! remark name when there is none), closes the picker and opens the chat.
    void pickContact(const std::shared_ptr<QEVContactUser>& contact);

    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    bool shouldReloadTableForSearchString(QEVSearchDisplayController* controller,
                                          const QString& searchString) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:

    QStringList m_sectionIndex;
    bool m_built = false;
    QPointer<QEVTableView> m_table;
    QPointer<QEVSearchBar> m_searchBar;
};
