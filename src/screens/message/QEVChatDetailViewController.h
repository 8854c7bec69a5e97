#pragma once

#include "screens/message/QEVChatDetailLayout.h"
#include "ui/QEVTableViewController.h"

#include <memory>

class QEVAvatarGridView;
class QEVContactUser;
class QEVReplyWait;
class QEVTopic;

//! The details of the open conversation ("聊天详情"): its name, up to eight participants, pinning,
//! saving a several-contacts conversation as a group, clearing and deleting. It follows the
//! conversation the chat model has open.
class QEVChatDetailViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVChatDetailViewController(QWidget* parent = nullptr);
    ~QEVChatDetailViewController() override;

    std::shared_ptr<QEVTopic> topic() const { return m_topic; }
    bool isPersonalType() const { return m_isPersonalType; }
    const QList<ChatDetailSection>& sections() const { return m_sections; }

    //! Rebuilds the rows from the conversation and reloads the table.
    void buildSections();
    //! Renames the conversation; a class group keeps its preset name.
    void goModifyTopicTitlePage();
    //! Pins or unpins the conversation; a fourth pin is refused and the switch goes back off.
    void toggleSwitch();
    //! Asks, then deletes the conversation and returns to the conversation list.
    void goDeleteChat();
    //! Opens the profile of the participant the avatar shows (an empty one for someone the
    //! address book does not hold).
    void avatarButtonClicked(int index);
    //! The grid of the participants' row while it is on screen, else null.
    QEVAvatarGridView* gridView() const;

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    QWidget* footerView() override;

private:
    void followOpenTopic();
    void saveToContacts();
    void clearHistory();
    QEVTableViewCell* memberGridCell(QEVTableView* tableView);

    std::shared_ptr<QEVTopic> m_topic;
    bool m_isPersonalType = false;
    QList<ChatDetailSection> m_sections;
    //! The participants the grid shows, in its order; null where the address book holds none.
    QList<std::shared_ptr<QEVContactUser>> m_members;
    QPointer<QEVAvatarGridView> m_grid;
    //! "保存到通讯录" waits for the service's answer.
    QEVReplyWait* m_saveWait = nullptr;
};
