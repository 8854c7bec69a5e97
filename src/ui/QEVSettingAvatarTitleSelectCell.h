/*
 * Offers a row's two views for filling from outside, and its fixed height as a static that can be
 * asked before a row exists.
 */
#pragma once

#include "ui/QEVSettingCell.h"

class QEVImageView;
//! A 65-pt avatar on the left, a title and the arrow.
class QEVSettingAvatarTitleSelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingAvatarTitleSelectCell(const QString& reuseIdentifier = {},
                                             QWidget* parent = nullptr);
    // In a content view this high, the 65-pt avatar has (80 - 65) / 2 = 7.5 pt above and below.
    static qreal heightForCell() { return 80; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QEVImageView* avatarImageView() const { return m_avatarImageView; }

private:
    QLabel* m_titleLabel;
    QEVImageView* m_avatarImageView;

protected:
    void layoutSubviews() override;
};
