#pragma once

#include "ui/QEVSettingCell.h"

//! A title taking a third of the row and a grey value in the rest, with the arrow.
class QEVSettingTitleContentSelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleContentSelectCell(const QString& reuseIdentifier = {},
                                              QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;

protected:
    void layoutSubviews() override;
};
