#pragma once

#include "ui/QEVTableViewCell.h"

class QEVBadgeView;
class QEVImageView;

//! The friend-request entry of the address book: avatar, name, a count badge and the
//! disclosure mark.
class QEVContactTitleRedNotifyCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVContactTitleRedNotifyCell(const QString& reuseIdentifier = {},
                                          QWidget* parent = nullptr);

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QEVBadgeView* badgeView() const { return m_badgeView; }
    //! Cancels the avatar still loading, empties the name and clears the badge.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
    QEVBadgeView* m_badgeView;
    bool m_placingBadge = false;
};
