/*
 * A settings row whose one label is filled through titleLabel() and positioned by the row's own
 * layoutSubviews() override.
 */
#pragma once

#include "ui/QEVSettingCell.h"

//! A title with the disclosure arrow.
class QEVSettingTitleSelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleSelectCell(const QString& reuseIdentifier = {},
                                       QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }

private:
    QLabel* m_titleLabel;

protected:
    void layoutSubviews() override;
};
