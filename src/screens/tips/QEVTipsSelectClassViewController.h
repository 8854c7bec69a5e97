#pragma once

#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QEVContactGroup;
class QEVContactUser;

//! The composers' receiver picker ("选择联系人"): whole classes of the address book, or a switch
//! to single contacts. At most one completion runs, once the picker's stack has closed.
class QEVTipsSelectClassViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    static constexpr int kTitleRows = 2;
    using ClassList = QList<std::shared_ptr<QEVContactGroup>>;
    using ContactList = QList<std::shared_ptr<QEVContactUser>>;

    //! Takes the address book's classes as they are now.
    explicit QEVTipsSelectClassViewController(QWidget* parent = nullptr);
    ~QEVTipsSelectClassViewController() override;

    //! Presents a picker in a stack of its own over `screen`. Its choice reaches `classes` or
    //! `contacts`, and `presented` runs once it is up, each only while `owner` lives.
    static void presentFrom(QEVViewController* screen, QObject* owner,
                            std::function<void(const ClassList&)> classes,
                            std::function<void(const ContactList&)> contacts,
                            std::function<void()> presented);

    std::function<void(const ClassList&)> selectedClassesCompletion;
    //! Handed on to the single-contact picker.
    std::function<void(const ContactList&)> selectedContactsCompletion;

    const ClassList& classArray() const { return m_classArray; }
    const ClassList& selectedClass() const { return m_selectedClass; }

    QEVTableView* table() override;
    QEVBarButtonItem* rightBarButtonItem() override;
    //! "取消": asks first when classes are chosen; runs no completion.
    void goBack() override;
    void confirmSelected();
    //! Row 0: to single contacts, asking first when classes are chosen.
    void toggleSigelSelectUsersPage();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearSelectedClasses();
    void pushUserPicker();
    void updateRightBarButtonItem();

    ClassList m_classArray;
    ClassList m_selectedClass;
    QPointer<QEVTableView> m_table;
    QPointer<QEVBarButtonItem> m_confirmItem;
};
