/*
 * Pairs a label with a QEVSwitch and hands out both, so callers set text and state on the children
 * directly.
 */
#pragma once

#include "ui/QEVSettingCell.h"

class QEVSwitch;
//! A title and a switch at the trailing margin.
class QEVSettingTitleSwitchCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleSwitchCell(const QString& reuseIdentifier = {},
                                       QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }
    // The plain word switch is a C++ keyword and cannot name a method.
    QEVSwitch* aSwitch() const { return m_switch; }

private:
    QLabel* m_titleLabel;
    QEVSwitch* m_switch;

protected:
    void layoutSubviews() override;
};
