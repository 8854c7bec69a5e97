#pragma once

#include "screens/message/QEVGroupMessageStatusLayout.h"
#include "ui/QEVTableViewController.h"

#include <memory>

class QEVAvatarGridView;
class QEVMessage;
class QEVReplyWait;

//! Who of a mass message's receivers has it and who has not yet ("群发状态"), as two foldable
//! sections of avatars with the receivers' quick replies as badges. It asks the server when it
//! opens and again whenever a reply comes in; a first answer that cannot come (no connection, no
//! reply in time) leaves a note saying why. The table follows the screen's size.
class QEVGroupMessageStatusViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVGroupMessageStatusViewController(std::shared_ptr<QEVMessage> message,
                                                 QWidget* parent = nullptr);
    ~QEVGroupMessageStatusViewController() override;

    std::shared_ptr<QEVMessage> message() const { return m_message; }
    //! The two sections, empty until the first answer.
    const QList<QEVMessageStatusSection>& modelArray() const { return m_modelArray; }
    //! Whether a section's explanation bar shows under its header.
    bool isInfoBarVisible(int section) const;

    void toggleFold(int section);
    //! Closes a section's explanation bar for the rest of the screen's life.
    void hidenInfoView(int section);
    //! Shows the reply of the receiver at `index` of an open section, if there is one.
    void avatarButtonClicked(int section, int index);

    QEVTableView* table() override;
    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void msgMassStatusSucessNotify(const QVariant& object);
    void msgMassStatusFaildNotify();
    void messageRepliedNotify();
    void checkMassStatus();
    QWidget* headerViewWithSection(int section);
    QWidget* infoView(int section, QWidget* parent);
    QEVTableViewCell* layoutCellWithSection(int section);

    std::shared_ptr<QEVMessage> m_message;
    QList<QEVMessageStatusSection> m_modelArray;
    QPointer<QEVTableView> m_table;
    QEVReplyWait* m_statusWait = nullptr;
    //! The bars show while their section is open, unless the user closed them.
    bool m_barVisible[2] = {false, false};
    bool m_isHidenWaitView = false;
    bool m_isHidenSendView = false;
};
