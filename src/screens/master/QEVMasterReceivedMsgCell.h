#pragma once

#include "ui/QEVTableViewCell.h"

#include <optional>

class QEVAutoRefreshTimeLabel;
class QEVImageView;
class QEVRedPointView;
struct QEVMasterMessage;

//! The conversation list's row of administrator notices: a fixed icon and title "管理员通知",
//! the newest notice's text and time, and a red point while a pushed notice is unseen.
class QEVMasterReceivedMsgCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVMasterReceivedMsgCell(const QString& reuseIdentifier = {},
                                      QWidget* parent = nullptr);
    ~QEVMasterReceivedMsgCell() override;

    //! With a notice its text and time; without one "暂无管理员通知" and no time.
    void updateCellWithMasterMessage(const QEVMasterMessage* message, bool showRedPoint);

    const std::optional<QEVMasterMessage>& message() const;
    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QEVAutoRefreshTimeLabel* timeLabel() const { return m_timeLabel; }
    QEVRedPointView* redPointView() const { return m_redPointView; }

protected:
    void layoutSubviews() override;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
    QEVImageView* m_avatarImageView;
    QEVRedPointView* m_redPointView;
    QLabel* m_messageLabel;
    QLabel* m_nameLabel;
    QEVAutoRefreshTimeLabel* m_timeLabel;
};
