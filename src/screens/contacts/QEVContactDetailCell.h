#pragma once

#include "ui/QEVTableViewCell.h"

class QEVButton;
class QEVImageView;
class QLabel;

//! The profile's name row: the contact's name, the virtual-network mark after it (hidden until
//! the owner shows it) and the remark-name button after both.
class QEVContactDetailCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr int kMarkSide = 24;
    static constexpr int kButtonSide = 30;

    explicit QEVContactDetailCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_titleLabel; }
    //! Left empty and out of the row by the profile.
    QLabel* contentLabel() const { return m_contentLabel; }
    QEVButton* modifyAliasButton() const { return m_modifyAliasButton; }
    QEVImageView* vNetImageView() const { return m_vNetImageView; }

Q_SIGNALS:
    void modifyAliasButtonPressed();

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_contentLabel;
    QEVButton* m_modifyAliasButton;
    QEVImageView* m_vNetImageView;
};
