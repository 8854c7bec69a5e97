#pragma once

#include "ui/QEVSettingCell.h"

//! A one-line title and a wrapping value (0.6 of the width) with the arrow; its margin follows the
//! row's width at creation.
class QEVSettingTitleContentMultiSelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleContentMultiSelectCell(const QString& reuseIdentifier = {},
                                                   QWidget* parent = nullptr);
    //! The row's height for these texts; the title keeps one line and never grows the row.
    static qreal heightForCell(const QString& title, const QString& content);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;

protected:
    void layoutSubviews() override;
};
