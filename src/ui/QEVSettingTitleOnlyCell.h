/*
 * A settings row that hands out its single label for callers to fill and places it in its own
 * layoutSubviews() override.
 */
#pragma once

#include "ui/QEVSettingCell.h"

//! A plain row with a title only.
class QEVSettingTitleOnlyCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleOnlyCell(const QString& reuseIdentifier = {},
                                     QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }

private:
    QLabel* m_titleLabel;

protected:
    void layoutSubviews() override;
};
