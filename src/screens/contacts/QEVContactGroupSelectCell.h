#pragma once

#include "ui/QEVTableViewCell.h"

class QEVImageView;

//! A group or class row of the pickers: a check mark and the name. The host shows the group's
//! mark through setIsChecked().
class QEVContactGroupSelectCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "QEVContactGroupSelectCell";
    static constexpr int kRowHeight = 44;

    explicit QEVContactGroupSelectCell(const QString& reuseIdentifier = {},
                                       QWidget* parent = nullptr);

    QEVImageView* checkImageView() const { return m_checkImageView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);
    //! Empties the name and the check image.
    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QEVImageView* m_checkImageView;
    QLabel* m_nameLabel;
    bool m_isChecked = false;
};
