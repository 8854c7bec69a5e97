#pragma once

#include "ui/QEVTableViewCell.h"

class QEVImageView;
class QEVSignView;

//! A contact row of the pickers: a check mark, the avatar, the name in a third of the screen and
//! the signature tag on the right. It keeps no selection: the host shows the contact's mark
//! through setIsChecked().
class QEVContactTitleSignSelectCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVContactTitleSignSelectCell";
    static constexpr int kRowHeight = 55;

    explicit QEVContactTitleSignSelectCell(const QString& reuseIdentifier = {},
                                           QWidget* parent = nullptr);

    QEVImageView* checkImageView() const { return m_checkImageView; }
    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    //! Hidden while its text is empty.
    QEVSignView* signView() const { return m_signView; }
    bool isChecked() const { return m_isChecked; }
    //! "ContactSelected" for a set mark, "ContactUnselected" for a clear one.
    void setIsChecked(bool checked);
    //! Cancels the avatar still loading and empties name, avatar, signature and check image.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_checkImageView;
    QEVImageView* m_avatarImageView;
    QLabel* m_nameLabel;
    QEVSignView* m_signView;
    bool m_isChecked = false;
};
