#pragma once

// Geometry and texts of the UI kit as pure functions, so tests check the numbers without widgets.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

//! Text of a count badge: "" at 0 or less, the number up to 99, "99+" from 100.
QString badgeText(qint64 count);

//! Origin of a tab's red point in the tab bar: 2 pt right of the tab's centre, 5 pt from the top.
QPointF tabRedPointOrigin(int index, int tabCount, qreal barWidth);

// Swipe-back of the navigation stack.
constexpr qreal kSwipeBackEdgeWidth = 44;   // a drag must start left of this, in window points
constexpr qreal kSwipeBackPopDistance = 50; // a release beyond this pops the top screen
bool swipeBackAcceptsTouch(qreal windowX);
bool swipeBackShouldPop(qreal dragDistance);
float swipeBackClampX(float x, float viewWidth);
//! Scale of the picture under the sliding screen: 0.95 at x = 0, growing with x.
double swipeBackPictureScale(float x, double screenScale, double screenWidth);
//! Alpha of the black mask over the picture: 0.5 at x = 0, fading as x grows.
float swipeBackMaskAlpha(float x);

//! The load-more rule of table screens: start a page when the visible area's bottom is less than
//! footerHeight from the end of the content, unless a refresh or a load runs or no page follows.
bool loadMoreShouldTrigger(bool refreshing, bool loadingMore, bool canLoadMore,
    qreal contentHeight, qreal tableHeight, qreal offsetY, qreal footerHeight);

//! Frames inside the 44-pt loading footer: the label's centre sits 5 pt plus half the spinner's
//! width right of the footer's centre, the spinner's right edge 5 pt left of the label.
struct LoadingFooterFrames {
    QRectF spinner;
    QRectF label;
};
LoadingFooterFrames loadingFooterLayout(qreal width, qreal height, qreal spinnerSize,
    qreal labelWidth, qreal labelHeight);

//! Layout of the web pages' action sheet for a style (1: chat and moments, 2: class board).
struct WebActionSheetLayout {
    struct Item {
        int type = 0; // 0 chat, 1 moments, 2 class board, 3 refresh, 4 back home
        QPointF origin;
    };
    bool hasTitle = false;
    QRectF titleFrame;
    QList<Item> items;
    bool hasLine = false;
    QRectF lineFrame;
    QRectF cancelFrame;
    qreal height = 0;
};
WebActionSheetLayout webActionSheetLayout(qint64 style, qreal width, qreal pixel);
constexpr QSizeF kWebActionItemSize{60, 80};

//! Layout of the date picker sheet on a W × H screen with a picker P high.
struct DatePickerSheetLayout {
    QRectF tapArea;
    QRectF panel;
    QRectF toolbar;
    QRectF picker;
    QRectF line;
};
DatePickerSheetLayout datePickerSheetLayout(qreal width, qreal height, qreal pickerHeight,
    qreal pickerWidth, qreal screenScale);

//! Width of the new-notices bar for a label text of textWidth on a screen of screenWidth.
qreal noticeBarWidth(qreal textWidth, qreal screenWidth);

//! Frame of a progress overlay in its host: a window keeps the status and navigation bars free.
QRectF hudFrame(const QRectF& hostBounds, bool hostIsWindow);

//! Position of the header of a plain table's section, which sticks to the top while its section
//! is scrolled through and is pushed away by the next one.
qreal floatingHeaderY(qreal sectionTop, qreal sectionBottom, qreal headerHeight, qreal offsetY);

//! Which title of a section index bar lies at y (-1 outside the titles).
int sectionIndexAt(qreal y, qreal barHeight, int titleCount, qreal titleHeight);
