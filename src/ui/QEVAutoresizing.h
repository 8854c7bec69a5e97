#pragma once

#include <QRect>

class QWidget;

//! The springs and struts of a view: which of its margins and sizes stretch when its superview's
//! size changes. A footer built for one width keeps its button's margins at every other width.
namespace QEVAutoresizing {

enum Flag : int {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

//! The frame a view of `mask` takes when its superview goes from `before` to `after`: the
//! change of each direction is shared equally by its flexible parts (nothing moves in a
//! direction with none).
QRect resizedFrame(const QRect& frame, const QSize& before, const QSize& after, int mask);

//! From now on `view` follows its parent's size changes as `mask` says, counted from the
//! parent's size now.
void setMask(QWidget* view, int mask);

} // namespace QEVAutoresizing
