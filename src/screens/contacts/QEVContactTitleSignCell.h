#pragma once

#include "ui/QEVTableViewCell.h"

class QEVImageView;
class QEVSignView;

//! A contact row: avatar, name, the virtual-network mark and the signature tag on the right.
class QEVContactTitleSignCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVContactTitleSignCell(const QString& reuseIdentifier = {},
                                     QWidget* parent = nullptr);

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    //! Hidden until the owner shows it for a member of the virtual network.
    QEVImageView* vNetImageView() const { return m_vNetImageView; }
    QEVSignView* signView() const { return m_signView; }
    //! Cancels the avatar still loading, empties name and signature and hides the mark.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
    QEVImageView* m_vNetImageView;
    QEVSignView* m_signView;
};
