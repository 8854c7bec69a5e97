/*
 * Works out, as plain arithmetic on the heights and positions passed in, where the chat's input
 * area and message table go; nothing is kept between calls, so each call needs current values.
 */
#include "screens/message/QEVChatInputGeometry.h"

#include <algorithm>

namespace QEVChatInputGeometry {

namespace {

qreal endOffset(qreal contentHeight, qreal tableHeight)
{
    return std::max<qreal>(0, contentHeight - tableHeight);
}

} // namespace

Frames morePad(qreal viewHeight, qreal padHeight, qreal contentHeight)
{
    const qreal top = viewHeight - (padHeight + kBarHeight);
    return {top, top, endOffset(contentHeight, top)};
}

Frames voice(qreal viewHeight, qreal tableY, qreal contentHeight, qreal tableHeight,
             qreal viewBottom, qreal inputTop)
{
    const qreal newHeight = viewHeight - kBarHeight;
    // At rest the bar is lower by viewBottom - inputTop - 50, and the scroll gives back that much:
    // for content 900, table 400, bottom 600 and input top 400 it is 900 - 400 - 150 = 350.
    const qreal offset =
        std::max<qreal>(0, contentHeight - tableHeight - (viewBottom - inputTop - kBarHeight));
    return {tableY + viewHeight - kBarHeight, newHeight, offset};
}

Frames keyboardShown(qreal viewHeight, qreal inputHeight, qreal keyboardHeight, qreal tableY,
                     qreal contentHeight)
{
    const qreal top = viewHeight - (inputHeight - kPadAreaHeight + keyboardHeight);
    const qreal height = top - tableY;
    return {top, height, endOffset(contentHeight, height)};
}

Frames keyboardHidden(qreal viewHeight, qreal inputHeight, qreal tableY, qreal contentHeight)
{
    const qreal top = viewHeight - (inputHeight - kPadAreaHeight);
    const qreal height = top - tableY;
    return {top, height, endOffset(contentHeight, height)};
}

} // namespace QEVChatInputGeometry
