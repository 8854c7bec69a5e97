#pragma once

#include "ui/QEVTableViewCell.h"

#include <memory>

class QEVAutoRefreshTimeLabel;
class QEVGirdImageView;
class QEVImageView;
struct QEVMasterMessage;

//! A sent administrator notice with its picture grid: avatar, name, time, text and pictures,
//! placed by frames; its height is worked out when it is filled.
class QEVMasterMessageListCell : public QEVTableViewCell {
    Q_OBJECT
public:
    QEVMasterMessageListCell(std::shared_ptr<QEVMasterMessage> message, int index,
                             QWidget* parent = nullptr);

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QEVAutoRefreshTimeLabel* dateLabel() const { return m_dateLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QEVGirdImageView* girdImageView() const { return m_girdImageView; }
    const std::shared_ptr<QEVMasterMessage>& masterMessage() const { return m_masterMessage; }
    int index() const { return m_index; }
    qreal height() const { return m_height; }

private:
    void layoutCell();

    std::shared_ptr<QEVMasterMessage> m_masterMessage;
    int m_index;
    qreal m_height = 0;
    QEVImageView* m_avatarImageView;
    QLabel* m_titleLabel;
    QEVAutoRefreshTimeLabel* m_dateLabel;
    QLabel* m_contentLabel;
    QEVGirdImageView* m_girdImageView;
};
