#pragma once

#include "ui/QEVTableViewCell.h"

class QEVBadgeView;
class QEVRedPointView;
class QLabel;

//! A row of the board list: the board's name, and its unread marks (the newest commenter's
//! avatar with the count of unread comments, or a red point for unread topics only).
class QEVClassCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kTitleFontSize = 15;
    static constexpr qreal kTitleMargin = 14.5;
    static constexpr int kAvatarSide = 35;
    static constexpr int kIconSide = 25;
    static constexpr int kRedPointWidth = 20;

    explicit QEVClassCell(QWidget* parent = nullptr);

    //! Side margin of the row: 4.5 % of the width.
    static qreal sideMargin(qreal width);
    //! Height of a row showing `title` across the window, with the disclosure arrow or (the list's
    //! title row) without: the title wrapped as the row lays it out, with its margins, plus the
    //! line under it.
    static qreal heigthForCellWithTitle(const QString& title, bool withArrow = true);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* iconImageView() const { return m_iconImageView; }
    QLabel* avatarImageView() const { return m_avatarImageView; }
    QEVBadgeView* badgeView() const { return m_badgeView; }
    QEVRedPointView* notifyRedView() const { return m_notifyRedView; }

protected:
    void layoutSubviews() override;

private:
    QLabel* m_titleLabel;
    QLabel* m_iconImageView;
    QLabel* m_avatarImageView;
    QEVBadgeView* m_badgeView;
    QEVRedPointView* m_notifyRedView;
};
