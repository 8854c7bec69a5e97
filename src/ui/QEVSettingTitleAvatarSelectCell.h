#pragma once

#include "ui/QEVSettingCell.h"

#include <functional>

class QAbstractButton;
class QEVImageView;
//! A title, then a tappable 65-pt avatar at the trailing edge and the arrow.
class QEVSettingTitleAvatarSelectCell : public QEVSettingCell {
    Q_OBJECT
public:
    explicit QEVSettingTitleAvatarSelectCell(const QString& reuseIdentifier = {},
                                             QWidget* parent = nullptr);
    using AvatarTapBlock = std::function<void(QEVImageView*)>;
    static qreal heightForCell() { return 80; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    //! Called with the avatar view itself, so a picture viewer can zoom out of it.
    void setAvatarTapBlock(AvatarTapBlock block) { m_avatarTapBlock = std::move(block); }
    void avatarTap();

private:
    QLabel* m_titleLabel;
    QEVImageView* m_avatarImageView;
    QAbstractButton* m_avatarButton;
    AvatarTapBlock m_avatarTapBlock;

protected:
    void layoutSubviews() override;
};
