#pragma once

#include "ui/QEVSettingCell.h"

class QEVBadgeView;
class QEVRedPointView;
//! A title with a red point after it and a count badge at the trailing margin, with the arrow.
class QEVSettingTitleRedNotifySelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleRedNotifySelectCell(const QString& reuseIdentifier = {},
                                                QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }
    QEVBadgeView* badgeView() const { return m_badgeView; }
    QEVRedPointView* notifyRedView() const { return m_notifyRedView; }

private:
    QLabel* m_titleLabel;
    QEVBadgeView* m_badgeView;
    QEVRedPointView* m_notifyRedView;

protected:
    void layoutSubviews() override;
};
