#pragma once

#include "ui/QEVTableViewCell.h"

class QLabel;

//! The shared look of the account and profile rows: a bold title on the left, a grey value on the
//! right, a side margin of 4.5 % of the screen width. The rows keep no data; their screen fills
//! the labels and reads the controls.
class QEVSettingCell : public QEVTableViewCell {
    Q_OBJECT
public:
    //! Side margin for a screen of `width`.
    static qreal sideMargin(qreal width) { return 0.045 * width; }
    //! The screen's margin at its present width: every row of the family starts its content
    //! there, and its separator line with it.
    qreal margin() const;
    int contentInset() const override;

protected:
    QEVSettingCell(bool arrow, const QString& reuseIdentifier, QWidget* parent);
    //! Also moves a shown separator line to the margin, which follows the screen's width.
    void layoutSubviews() override;
    //! Bold 15-pt black title, clear background, one line.
    QLabel* makeTitleLabel();
    //! 15-pt grey value, right-aligned, one line cut at the tail (or wrapping when `multiLine`).
    QLabel* makeContentLabel(bool multiLine = false);
};

//! Heights of the two multi-line rows: the taller label's wrapped height, 14.5 pt above and below
//! and the 2 pt the row adds, so a row with no value is the title's height + 31.
namespace QEVSettingCellMath {
qreal multiRowHeight(qreal titleHeight, qreal contentHeight);
}
