#pragma once

#include "screens/master/QEVMasterMessageListViewController.h"
#include "screens/master/QEVMasterReceiverSelection.h"

#include <QPointer>

#include <optional>

class QEVSendHomeWorkHeaderView;

//! "发管理员通知": the notices the administrator sent, newest first, and the composer that sends
//! a new one to a school, its classes or single people.
class QEVMasterNoticeViewController : public QEVMasterMessageListViewController {
    Q_OBJECT
public:
    explicit QEVMasterNoticeViewController(QWidget* parent = nullptr);

    //! The compose panel, made on first use (the list does not show it).
    QEVSendHomeWorkHeaderView* tableHeaderView();
    qint64 schoolId() const { return m_schoolId; }
    //! The receivers of the current choice; none while nothing is chosen.
    const std::optional<QEVMasterReceiverSelection::Receivers>& receiverIds() const
    {
        return m_receiverIds;
    }

    //! Checks the panel and sends its text to the chosen receivers.
    void send();
    //! Opens the school's receivers, or the school list for two or more schools.
    void addContacts();
    void updateHeaderViewWithSelectedGroups(const QList<QEVMasterReceiverSelection::Item>& items,
                                            qint64 schoolId);

protected:
    void requestPage(qint64 lastMsgId) override;
    void viewDidLoad() override;

private:
    void dropChoice();

    QPointer<QEVSendHomeWorkHeaderView> m_header;
    qint64 m_schoolId = 0;
    std::optional<QEVMasterReceiverSelection::Receivers> m_receiverIds;
};
