#pragma once

#include "ui/QEVSettingCell.h"

//! A wrapping title and a wrapping value (0.6 of the width), no arrow.
class QEVSettingTitleContentMultiCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleContentMultiCell(const QString& reuseIdentifier = {},
                                             QWidget* parent = nullptr);
    //! The row's height for these texts; a missing value gives the title's height + 31.
    static qreal heightForCell(const QString& title, const QString& content);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    //! Both texts emptied until the screen fills the row again.
    void prepareForReuse() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;

protected:
    void layoutSubviews() override;
};
