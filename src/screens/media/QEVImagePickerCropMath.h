#pragma once

// Geometry and picture steps of the landscape camera and its crop screen as pure functions of
// the screen's size and scale, so tests check them without widgets and the widgets only apply
// them.

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace QEVImagePickerCrop {

//! Closest two opposite edges of the crop rectangle may come, in points.
constexpr qreal kMinimumSide = 15;
//! Thickness of the drag areas around the crop rectangle's edges and corners.
constexpr qreal kHandleThickness = 40;
constexpr qreal kMarkerSide = 15;
//! Height of the crop screen's bar and the margin of its working area.
constexpr qreal kBarHeight = 80;
constexpr qreal kContentMargin = 25;

//! A panel laid out for a phone held in landscape, shown on a portrait widget of `widget` size:
//! the panel is the widget's size transposed, centred on it and turned a quarter turn
//! clockwise, so its upward direction points to the widget's right edge. Maps panel
//! coordinates to widget coordinates.
QTransform turnedPanelTransform(const QSizeF& widget);

// The camera's overlay, in the overlay's own (landscape) coordinates.
enum class MaskElement { None, Capture, Cancel, Grid, Light, Album };
QRectF maskElementFrame(MaskElement element, const QSizeF& overlay);
QRectF maskNoteFrame(const QSizeF& overlay);
//! The button under a point of the portrait screen of size `screen`, hit-tested through the
//! overlay's transform; the later-added button wins where frames overlap.
MaskElement maskElementAt(const QPointF& screenPoint, const QSizeF& screen);
//! The 3 × 3 guide: two horizontal lines at a third and two thirds of the height, then two
//! vertical ones at a third and two thirds of the width.
QList<QLineF> gridLines(const QSizeF& overlay);

// The crop screen. Handles carry the tags of their drag areas; 1000 is the rectangle itself.
enum class CropHandle {
    Rect = 1000,
    Left = 1001,
    Right = 1002,
    Top = 1003,
    Bottom = 1004,
    TopLeft = 1005,
    TopRight = 1006,
    BottomLeft = 1007,
    BottomRight = 1008,
};
//! The working area above the bar: 25 points in from the sides and the top, the bar's height
//! plus the margin from the bottom.
QRectF cropContentFrame(const QSizeF& screen);
//! The picture fitted into and centred on the working area of size `content`; never enlarged.
QRectF fittedImageFrame(const QSizeF& content, const QSizeF& picture);
//! Picture pixels per displayed point (1 when shown at its own size).
qreal imageScale(const QSizeF& picture, const QRectF& imageFrame);
//! Half the displayed width; the full height for a picture no higher than wide, else three
//! quarters of it; centred on the picture.
QRectF initialCropRect(const QRectF& imageFrame, const QSizeF& picture);
//! The drag area of a handle around the crop rectangle (edge areas stop short of the corners).
QRectF handleFrame(CropHandle handle, const QRectF& crop);
//! The crop rectangle after one drag step of `delta` on `handle`: the handle's edges move, each
//! kept inside `limits` and kMinimumSide from its opposite edge; the whole rectangle moves
//! without changing size and stops at the limits.
QRectF dragCrop(CropHandle handle, const QRectF& crop, const QRectF& limits, const QPointF& delta);
//! The crop rectangle of the working area in picture pixels.
QRectF cropAreaInImage(const QRectF& crop, const QRectF& imageFrame, qreal imageScale);

// Picture steps; each returns a new picture of scale 1 and keeps no temporary alive.
//! The picture upright at its own size and scale 1, as a 24- or 32-bit bitmap. Pictures are read
//! with their orientation applied, so a picture already in one of those formats is kept as it
//! is: redrawing 12 megapixels would only cost time and another 48 MB.
QImage uprightImage(const QImage& image);
//! 1: a half turn; 2: a quarter turn counter-clockwise (the top edge becomes the left edge);
//! 3: a quarter turn clockwise (the top edge becomes the right edge); any other: a copy.
QImage rotatedImage(const QImage& image, int code);
//! The picture's pixels inside `area` (rounded, kept inside the picture).
QImage croppedImage(const QImage& image, const QRectF& area);
//! Scaled down to fit a screen of `screenPoints` at `screenScale` pixels a point; never
//! enlarged.
QImage fittedToScreen(const QImage& image, const QSizeF& screenPoints, qreal screenScale);

//! A picture and the quarter turns made to it so far. A turn only counts: a 12-megapixel bitmap
//! is never moved whole. Pixels move once, and only those cut out, when the crop is delivered.
class TurnedPicture {
public:
    TurnedPicture() = default;
    explicit TurnedPicture(QImage picture);

    bool isNull() const { return m_picture.isNull(); }
    //! The size as turned.
    QSize size() const;
    //! Clockwise quarter turns, 0 to 3.
    int quarterTurns() const { return m_turns; }
    //! A quarter turn clockwise, as "旋转" makes it.
    void turnClockwise() { m_turns = (m_turns + 1) % 4; }
    //! Every pixel as turned.
    QImage image() const;
    //! The pixels inside `area` (in the turned picture, rounded and kept inside it), turned as
    //! the picture is plus `extraClockwiseTurns` more, and scaled down to fit inside `bounds`
    //! pixels when given and smaller (never enlarged).
    QImage cut(const QRectF& area, int extraClockwiseTurns = 0, const QSizeF& bounds = {}) const;
    //! The turned picture smoothly scaled to `pixels` (scaled before it is turned).
    QImage scaled(const QSize& pixels) const;
    //! The same turns made to a copy no larger than `longestSide` on either side: a display copy
    //! that keeps up with the picture's turns cheaply.
    TurnedPicture reduced(int longestSide) const;

private:
    QImage m_picture;
    int m_turns = 0;
};

//! Where the crop screen's picture came from.
enum class CropSource {
    //! A still of the landscape camera: the phone was held turned, so what it photographed
    //! across lies along the picture's height.
    LandscapeShot,
    //! A picture chosen from the album, shown as it is seen.
    Album,
};

//! What the crop screen delivers: `area` (in the turned picture) cut out, fitted to the screen,
//! and for a landscape shot turned a quarter turn counter-clockwise, which brings what was
//! photographed across upright; a picture from the album goes as the screen showed it.
QImage finishedCrop(const TurnedPicture& picture, const QRectF& area, const QSizeF& screenPoints,
    qreal screenScale, CropSource source);
QImage finishedCrop(const QImage& image, const QRectF& area, const QSizeF& screenPoints,
    qreal screenScale, CropSource source);

} // namespace QEVImagePickerCrop
