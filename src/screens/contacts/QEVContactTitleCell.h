#pragma once

#include "ui/QEVTableViewCell.h"

class QEVImageView;

//! A row of an avatar and a bold name, 55 points high: the address book's entry rows, the
//! public-account, group and school lists.
class QEVContactTitleCell : public QEVTableViewCell {
    Q_OBJECT
public:
    explicit QEVContactTitleCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    static qreal heightForCell() { return 55; }

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    //! Cancels the avatar still loading and empties the row.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
};
