#pragma once

#include "entity/QEVContactGroup.h"
#include "model/models/QEVContactSections.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

class QPushButton;

//! The members of one contact group under letter headers with an index bar, each opening its
//! profile, and "发送消息" at the bottom, which opens the group's conversation.
class QEVGroupDetailViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr char kSignCellId[] = "QEVContactTitleSignCell";
    static constexpr int kRowHeight = 55;
    static constexpr int kFooterHeight = 44;

    explicit QEVGroupDetailViewController(QEVContactGroupPtr group, QWidget* parent = nullptr);
    ~QEVGroupDetailViewController() override;

    //! The members under their letter keys: "#", "A" to "Z", and "*" for anything else (digits,
    //! other signs, letters beyond ASCII, an empty sort key), keys in plain string order,
    //! members of a key by sort key.
    static QList<QEVContactSection> buildSections(const QList<QEVContactUserPtr>& users);

    QEVContactGroupPtr group() const { return m_group; }
    const QList<QEVContactSection>& sections() const { return m_sections; }
    //! The member at an index path, or null.
    QEVContactUserPtr userAtIndexPath(const QEVIndexPath& indexPath) const;

    //! A plain table above the footer.
    QEVTableView* table() override;
    //! The bar below the table holding "发送消息", made on first use.
    QWidget* footerView() override;
    QPushButton* messageButton();

    void reloadContact();
    //! Opens the group's conversation, made anew (and stored with its first message) when there
    //! is none yet.
    void clickMessage();

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    QStringList sectionIndexTitlesForTableView(QEVTableView* tableView) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    //! Takes the group anew from the address book after a member changed.
    void refetchGroup();
    void leave();

    QEVContactGroupPtr m_group;
    QList<QEVContactSection> m_sections;
    bool m_groupGone = false;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_footerView;
    QPointer<QPushButton> m_messageButton;
};
