/*
 * Turns plain numbers into frames, positions, decisions and short texts for the widgets. No
 * function keeps state, so each result follows from the arguments and the header's constants
 * alone. The y axis points down.
 */
#include "ui/QEVLayoutMath.h"

#include <algorithm>
#include <cmath>

QString badgeText(qint64 count)
{
    if (count <= 0)
        return QString();
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

QPointF tabRedPointOrigin(int index, int tabCount, qreal barWidth)
{
    // Without tabs there is no width to divide by, so the origin is returned.
    if (tabCount <= 0)
        return {};
    const qreal tab = barWidth / tabCount;
    // With 4 tabs on a 320-wide bar, a tab is 80 wide and index 1 gives x = 40 + 80 + 2 = 122.
    return QPointF(tab * 0.5 + tab * index + 2, 5);
}

bool swipeBackAcceptsTouch(qreal windowX)
{
    return windowX < kSwipeBackEdgeWidth;
}

bool swipeBackShouldPop(qreal dragDistance)
{
    return dragDistance > kSwipeBackPopDistance;
}

float swipeBackClampX(float x, float viewWidth)
{
    // The upper bound is kept at 0 or more because std::clamp requires low <= high.
    return std::clamp(x, 0.0f, std::max(0.0f, viewWidth));
}

double swipeBackPictureScale(float x, double screenScale, double screenWidth)
{
    // At a screen scale of 2 and a width of 320, x = 320 adds 0.05 and the scale reaches 1.0.
    return double(x) / (screenScale * screenWidth * 10.0) + 0.95;
}

float swipeBackMaskAlpha(float x)
{
    // The alpha is 0.1 at x = 320 and reaches 0 at x = 400.
    return 0.5f - x / 800.0f;
}

bool loadMoreShouldTrigger(bool refreshing, bool loadingMore, bool canLoadMore,
    qreal contentHeight, qreal tableHeight, qreal offsetY, qreal footerHeight)
{
    if (refreshing || loadingMore || !canLoadMore)
        return false;
    // Content of 1000 in a table of 400 with a footer of 44 triggers once the offset passes 556.
    // Content shorter than the table triggers at offset 0 already.
    return contentHeight - tableHeight - offsetY < footerHeight;
}

LoadingFooterFrames loadingFooterLayout(qreal width, qreal height, qreal spinnerSize,
    qreal labelWidth, qreal labelHeight)
{
    LoadingFooterFrames frames;
    const QPointF centre(width / 2, height / 2);
    // For a width of 320, a spinner of 20 and a label of 100, the label's centre is 175, so the
    // label spans 125 to 225 and the spinner 100 to 120.
    const qreal labelCentreX = centre.x() + 5 + spinnerSize / 2;
    frames.label = QRectF(labelCentreX - labelWidth / 2, centre.y() - labelHeight / 2, labelWidth,
        labelHeight);
    frames.spinner = QRectF(frames.label.left() - 5 - spinnerSize, centre.y() - spinnerSize / 2,
        spinnerSize, spinnerSize);
    return frames;
}

WebActionSheetLayout webActionSheetLayout(qint64 style, qreal width, qreal pixel)
{
    WebActionSheetLayout layout;
    // Top of the last row of items; the cancel button and the total height are derived from it,
    // giving 270 with a title and 140 without.
    qreal rowY = 10;
    if (style == 1 || style == 2) {
        layout.hasTitle = true;
        layout.titleFrame = QRectF(10, 10, width - 20, 20);
        if (style == 1) {
            layout.items.append({0, QPointF(5, 40)});
            layout.items.append({1, QPointF(65, 40)});
        } else {
            layout.items.append({2, QPointF(5, 40)});
        }
        layout.hasLine = true;
        layout.lineFrame = QRectF(10, 130, width - 20, pixel);
        rowY = 140;
        layout.items.append({3, QPointF(5, rowY)});
        layout.items.append({4, QPointF(65, rowY)});
    } else {
        layout.items.append({3, QPointF(10, rowY)});
        layout.items.append({4, QPointF(70, rowY)});
    }
    // The 90 is an item's height of 80 and a gap of 10.
    layout.cancelFrame = QRectF(0, rowY + 90, width, 40);
    layout.height = rowY + 90 + 40;
    return layout;
}

DatePickerSheetLayout datePickerSheetLayout(qreal width, qreal height, qreal pickerHeight,
    qreal pickerWidth, qreal screenScale)
{
    DatePickerSheetLayout layout;
    // The 44-high toolbar sits directly on the picker: a height of 568 and a picker of 216 give a
    // top of 308.
    const qreal top = height - pickerHeight - 44;
    layout.tapArea = QRectF(0, 0, width, top);
    layout.panel = QRectF(0, top, width, pickerHeight + 44);
    layout.toolbar = QRectF(0, top, width, 44);
    layout.picker = QRectF(0, height - pickerHeight, pickerWidth, pickerHeight);
    // One device pixel thick, on the picker's top edge.
    layout.line = QRectF(0, height - pickerHeight, pickerWidth, 1.0 / screenScale);
    return layout;
}

qreal noticeBarWidth(qreal textWidth, qreal screenWidth)
{
    return std::min(screenWidth - 20, textWidth + 65);
}

QRectF hudFrame(const QRectF& hostBounds, bool hostIsWindow)
{
    if (!hostIsWindow)
        return hostBounds;
    // Only the top edge moves, so the frame also becomes 64 shorter.
    return hostBounds.adjusted(0, 64, 0, 0);
}

qreal floatingHeaderY(qreal sectionTop, qreal sectionBottom, qreal headerHeight, qreal offsetY)
{
    // For a section from 100 to 500 with a header of 30, offset 50 gives 100, offset 300 gives
    // 300, and offset 490 gives 470, where the section's end pushes it up.
    const qreal stuck = std::max(sectionTop, offsetY);
    return std::min(stuck, sectionBottom - headerHeight);
}

int sectionIndexAt(qreal y, qreal barHeight, int titleCount, qreal titleHeight)
{
    if (titleCount <= 0)
        return -1;
    const qreal total = titleCount * titleHeight;
    // The titles are centred as a block: 20 titles of 15 in a bar of 400 start at 50, so y = 50 is
    // title 0 and y = 350 is already outside.
    const qreal top = (barHeight - total) / 2;
    if (y < top || y >= top + total)
        return -1;
    return std::clamp(int(std::floor((y - top) / titleHeight)), 0, titleCount - 1);
}
