/*
 * Declares a settings row whose children are handed out as pointers: callers fill them, and the
 * row's layoutSubviews() override places them.
 */
#pragma once

#include "ui/QEVSettingCell.h"

class QEVImageView;
//! A 30-pt icon, a title and a grey value, no arrow.
class QEVSettingIconTitleContentCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingIconTitleContentCell(const QString& reuseIdentifier = {},
                                            QWidget* parent = nullptr);
    // Static, so a list can ask for the fixed height before it has a cell.
    static qreal heightForCell() { return 44; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QEVImageView* iconImageView() const { return m_iconImageView; }

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;
    QEVImageView* m_iconImageView;

protected:
    void layoutSubviews() override;
};
