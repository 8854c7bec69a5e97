#pragma once

#include "entity/QEVContactUser.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

//! The chosen recipients of the multi-select picker in a list that rises above its footer bar;
//! each row's delete mark takes the recipient out of the picker's own list (the pop-up holds
//! that very list) and tells the picker.
class QEVMessageSelectedContactsFooterPopViewController : public QEVTableViewController {
    Q_OBJECT
public:
    using ContactList = std::shared_ptr<QList<QEVContactUserPtr>>;
    static constexpr int kRowHeight = 55;

    //! The pop-up's view and table after a row of `rowsLeft` was removed, from `y`/`height`
    //! (view) and `tableHeight`, on a screen `screenHeight` high.
    struct Frame {
        int y = 0;
        int height = 0;
        int tableHeight = 0;
        bool operator==(const Frame&) const = default;
    };
    static Frame frameAfterDelete(Frame frame, int rowsLeft, int screenHeight);

    explicit QEVMessageSelectedContactsFooterPopViewController(QWidget* parent = nullptr);
    ~QEVMessageSelectedContactsFooterPopViewController() override;

    const ContactList& contacts() const { return m_contacts; }
    //! The picker's list itself, not a copy.
    void setContacts(const ContactList& contacts);
    bool isShowing() const { return m_isShowing; }
    void setIsShowing(bool showing) { m_isShowing = showing; }

    QEVTableView* table() override;
    //! Removes row r: out of the shared list, its row faded out, the picker told, the pop-up
    //! lowered when its rows no longer fill it.
    void delteCellAtIndexPath(const QEVIndexPath& indexPath);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

Q_SIGNALS:
    void updateSelectedContactsWithDeleteUser(const QEVContactUserPtr& contact);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ContactList m_contacts;
    bool m_isShowing = false;
    QPointer<QEVTableView> m_table;
};
