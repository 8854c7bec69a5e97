/*
 * Declares a settings row whose label and icon are filled through getters and placed by its
 * layoutSubviews() override.
 */
#pragma once

#include "ui/QEVSettingCell.h"

class QEVImageView;
//! A 30-pt icon, a title and the arrow.
class QEVSettingIconTitleSelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingIconTitleSelectCell(const QString& reuseIdentifier = {},
                                           QWidget* parent = nullptr);
    // Fixed at 44 and static, so it is known without a cell.
    static qreal heightForCell() { return 44; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QEVImageView* iconImageView() const { return m_iconImageView; }

private:
    QLabel* m_titleLabel;
    QEVImageView* m_iconImageView;

protected:
    void layoutSubviews() override;
};
