#pragma once

#include "ui/QEVSettingCell.h"

//! A title taking a third of the row and a grey value in the rest, no arrow.
class QEVSettingTitleContentCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleContentCell(const QString& reuseIdentifier = {},
                                        QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;

protected:
    void layoutSubviews() override;
};
