#pragma once

#include "ui/QEVTableViewCell.h"

class QEVImageView;

//! A row of the drop-down menu: an icon, a text and a thin line at the bottom.
class QEVMessagePopCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVMessagePopCell";

    explicit QEVMessagePopCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                               QWidget* parent = nullptr);

    QEVImageView* leftIcon() const { return m_leftIcon; }
    QLabel* titleLabel() const { return m_titleLabel; }

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_leftIcon;
    QLabel* m_titleLabel;
    QWidget* m_line;
};
