#pragma once

#include <QtGlobal>

//! Input modes of the chat (ChatEditType).
namespace ChatEditType {
enum : qint64 { Text = 1, Voice = 2, MorePad = 3 };
}

// Where the chat's input area and message table go in each input mode. The input area is the
// 50-point bar with a fixed 216-point area under it for the pad; the table always ends at the
// input area's top and is scrolled so that its content ends at its bottom edge, or rests at the
// top when the content is shorter.
namespace QEVChatInputGeometry {

inline constexpr qreal kBarHeight = 50;
//! The area under the bar that holds the pad; the input area is always bar + this.
inline constexpr qreal kPadAreaHeight = 216;
inline constexpr qreal kInputAreaHeight = kBarHeight + kPadAreaHeight;
inline constexpr int kModeAnimationMsec = 250;

//! Where a move puts the input area and the table, and how the table is scrolled after it.
struct Frames {
    qreal inputTop = 0;
    qreal tableHeight = 0;
    qreal contentOffsetY = 0;
};

//! The pad opens under the bar in a view `viewHeight` high: the bar sits on the pad.
Frames morePad(qreal viewHeight, qreal padHeight, qreal contentHeight);
//! Hold-to-talk without a keyboard to wait for: the bar returns to rest. The scroll keeps the
//! content's end where it was, from the table's and input area's places before the move.
Frames voice(qreal viewHeight, qreal tableY, qreal contentHeight, qreal tableHeight,
             qreal viewBottom, qreal inputTop);
//! The keyboard of height `keyboardHeight` comes up: the bar sits right on it.
Frames keyboardShown(qreal viewHeight, qreal inputHeight, qreal keyboardHeight, qreal tableY,
                     qreal contentHeight);
//! The keyboard leaves: the bar rests at the bottom.
Frames keyboardHidden(qreal viewHeight, qreal inputHeight, qreal tableY, qreal contentHeight);

} // namespace QEVChatInputGeometry
