/*
 * Shows a picture with an adjustable crop rectangle and delivers the cut when the user finishes.
 * Touch areas send drags to moveWithRecognizer, which updates m_cropRect through dragCrop and then
 * moves the mask's hole, the border, the markers and the handles to match. Two pictures are kept
 * in step: m_picture at full size for the delivery and the smaller m_display for drawing. The crop
 * rectangle and the image frame are in the working area's coordinates and become picture pixels
 * only on delivery. The views must exist and the picture must be made upright before the first
 * layout that loads it.
 */
#include "screens/media/QEVImagePickerCropPreviewViewController.h"

#include "screens/media/QEVImagePickerCropMath.h"
#include "screens/media/QEVImagePickerTurnedPanel.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTouchArbiter.h"
#include "ui/QEVWindow.h"

#include <QMouseEvent>
#include <QtMath>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace QEVImagePickerCrop;

namespace {

// These equal the CropHandle values, since tags are cast to handles and back. The eight handle
// tags must stay consecutive: tag minus 1001 is the index into m_handles.
constexpr int kRectTag = 1000;
constexpr int kFirstHandleTag = 1001;
constexpr int kLastHandleTag = 1008;

qreal screenScale()
{
    const QWidget* window = QEVWindow::keyWindow();
    // Without a key window there is no widget to ask, so the scale comes from QEVWindow instead.
    return window ? window->devicePixelRatioF() : QEVWindow::screenScale();
}

QString bundleImage(const char* name)
{
    return QStringLiteral("QEVImagePicker.bundle/") + QLatin1String(name);
}

//! A corner marker: a white dot with a black rim of one device pixel.
class Marker final : public QWidget {
public:
    explicit Marker(QWidget* parent)
        : QWidget(parent)
    {
        // Lets a press on a dot pass through to a touch area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(int(kMarkerSide), int(kMarkerSide));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A device pixel is half a point at a ratio of 2. Insetting by half the line below keeps
        // the whole rim inside the widget, where it would otherwise be clipped.
        const qreal line = 1.0 / devicePixelRatioF();
        painter.setPen(QPen(Qt::black, line));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }
};

} // namespace

//! The picture drawn at its displayed frame, from a copy scaled once per load.
class QEVImagePickerCropPreviewViewController::ImageView final : public QWidget {
public:
    using QWidget::QWidget;
    void setPicture(const QEVImagePickerCrop::TurnedPicture& picture, const QRectF& frame)
    {
        m_frame = frame;
        // Scales to device pixels so the picture stays sharp: a 350 × 262.5 frame rounds to 350 ×
        // 263 points and gives 700 × 526 pixels at a ratio of 2. The frame itself keeps its
        // fractions for drawing.
        m_shown = picture.scaled(frame.size().toSize() * devicePixelRatioF());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // There is nothing to draw before the first load, or when the frame was empty.
        if (m_shown.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_frame, m_shown);
    }

private:
    QRectF m_frame;
    QImage m_shown;
};

//! Darkens the working area except for a hole at the crop rectangle; takes no touches.
class QEVImagePickerCropPreviewViewController::MaskView final : public QWidget {
public:
    explicit MaskView(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setHole(const QRectF& hole)
    {
        m_hole = hole;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPainterPath path;
        // With this rule a point inside both rectangles counts twice and stays unpainted, which
        // makes the hole; under the winding rule the hole would be filled too.
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(QRectF(rect()));
        path.addRect(m_hole);
        // The alpha is cut to a whole number: 0.65 × 255 is 165.75 and becomes 165.
        painter.fillPath(path, QColor(0, 0, 0, int(0.65 * 255)));
    }

private:
    QRectF m_hole;
};

//! A handle's drag area, or the rectangle itself (tag 1000), which also draws its border.
class QEVImagePickerCropPreviewViewController::TouchArea final : public QWidget {
public:
    TouchArea(int tag, QEVImagePickerCropPreviewViewController* screen, QWidget* parent)
        : QWidget(parent)
        , m_tag(tag)
        , m_screen(screen)
    {
    }
    int tag() const { return m_tag; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The eight handles stay invisible; only the rectangle draws a border.
        if (m_tag != kRectTag)
            return;
        QPainter painter(this);
        const qreal line = 1.0 / devicePixelRatioF();
        painter.setPen(QPen(Qt::white, line));
        painter.drawRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }
    void mousePressEvent(QMouseEvent* event) override { send(DragPhase::Began, event); }
    void mouseMoveEvent(QMouseEvent* event) override { send(DragPhase::Changed, event); }
    void mouseReleaseEvent(QMouseEvent* event) override { send(DragPhase::Ended, event); }

private:
    void send(DragPhase phase, QMouseEvent* event)
    {
        // Holding the touch keeps the stack's swipe-back from taking a drag near the edge.
        if (phase == DragPhase::Began && !QEVTouchArbiter::claim(this))
            return;
        // The point is given in the working area's coordinates because the touch area itself moves
        // during a drag; its own coordinates would shift under the finger and spoil the deltas.
        if (m_screen && m_screen->contentView())
            m_screen->moveWithRecognizer(
                this, phase, mapTo(m_screen->contentView(), event->position()));
        // Released after the controller has handled the end, so the touch is held for the whole
        // drag.
        if (phase == DragPhase::Ended)
            QEVTouchArbiter::release(this);
    }
    int m_tag;
    QPointer<QEVImagePickerCropPreviewViewController> m_screen;
};

//! The bar along the bottom edge, laid out for a phone held in landscape.
class QEVImagePickerCropPreviewViewController::FooterView final
    : public QEVImagePickerTurnedPanel {
public:
    explicit FooterView(QEVImagePickerCropPreviewViewController* screen)
        : QEVImagePickerTurnedPanel(screen)
    {
        // The callbacks hold a guarded pointer, so one that runs after the screen is destroyed
        // does nothing.
        QPointer<QEVImagePickerCropPreviewViewController> self = screen;
        m_rotate = addButton(bundleImage("QEVImagePickerRotate"), [self] {
            if (self)
                self->rotateImage();
        });
        m_rotateLabel = addLabel(QStringLiteral("旋转"), 14);
        m_retake = addButton(bundleImage("QEVImagePickerRetack"), [self] {
            if (self)
                self->retake();
        });
        m_retakeLabel = addLabel(QStringLiteral("重拍"), 14);
        m_finish = addButton(bundleImage("QEVImagePickerCropFinish"), [self] {
            if (self)
                self->finishCrop();
        });
    }

protected:
    void layoutPanel(const QSizeF& panel) override
    {
        const qreal w = panel.height(); // the screen's width runs along the bar
        // The panel is 80 points across, and the second coordinate runs along the bar. For a
        // screen 400 wide, rotate starts at 40, finish at 160, which centres its 80 points, and
        // retake at 300.
        setButtonFrame(m_rotate, {20, 40, 40, 40});
        setLabelFrame(m_rotateLabel, {0, 80, 80, 20});
        setButtonFrame(m_retake, {20, w - 100, 40, 40});
        setLabelFrame(m_retakeLabel, {0, w - 60, 80, 20});
        setButtonFrame(m_finish, {0, (w - 80) / 2, 80, 80});
    }
    void paintPanelBackground(QPainter& painter) override
    {
        painter.fillRect(QRectF(QPointF(), panelSize()), Qt::black);
    }

private:
    // Filled by addButton and addLabel in the constructor and used by layoutPanel to place each
    // item.
    int m_rotate = -1;
    int m_rotateLabel = -1;
    int m_retake = -1;
    int m_retakeLabel = -1;
    int m_finish = -1;
};

QEVImagePickerCropPreviewViewController::QEVImagePickerCropPreviewViewController(
    const QImage& image, CropSource source, QWidget* parent)
    : QEVViewController(parent)
    , m_picture(image)
    , m_source(source)
{
}

QEVImagePickerCropPreviewViewController::~QEVImagePickerCropPreviewViewController() = default;

void QEVImagePickerCropPreviewViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    // The order matters: layoutViews uses the content view, the footer and the upright picture,
    // and loads the picture as soon as the area has a size.
    buildContentView();
    m_footerView = new FooterView(this);
    m_footerView->show();
    // From here on the picture is upright at scale 1, so its size in points is its pixels.
    m_picture = QEVImagePickerCrop::TurnedPicture(uprightImage(m_picture.image()));
    layoutViews();
}

void QEVImagePickerCropPreviewViewController::buildContentView()
{
    // Later siblings lie on top: picture, rectangle, mask, markers, handles. The mask covers the
    // rectangle's area, but lets touches through to it.
    m_contentView = new QWidget(this);
    m_imageView = new ImageView(m_contentView);
    m_cropView = new TouchArea(kRectTag, this, m_contentView);
    m_cropMaskView = new MaskView(m_contentView);
    for (QPointer<QWidget>& point : m_points)
        point = new Marker(m_contentView);
    for (int i = 0; i < 8; ++i)
        m_handles[size_t(i)] = new TouchArea(kFirstHandleTag + i, this, m_contentView);
    // Stacked left, right, bottom, top, then the corners: a corner wins where it overlaps an
    // edge.
    for (int tag : {1001, 1002, 1004, 1003, 1005, 1006, 1007, 1008})
        m_handles[size_t(tag - kFirstHandleTag)]->raise();
    m_contentView->show();
}

QPointF QEVImagePickerCropPreviewViewController::markerCentre(int index) const
{
    // Indices start at 1 and go down the left side, then down the right; resetPointViews passes
    // its loop index plus one.
    switch (index) {
    case 1:
        return m_cropRect.topLeft();
    case 2:
        return m_cropRect.bottomLeft();
    case 3:
        return m_cropRect.topRight();
    case 4:
        return m_cropRect.bottomRight();
    default:
        return {};
    }
}

QEVImagePickerTurnedPanel* QEVImagePickerCropPreviewViewController::footerView() const
{
    return m_footerView;
}

QWidget* QEVImagePickerCropPreviewViewController::touchView(CropHandle handle) const
{
    const int tag = int(handle);
    if (tag == kRectTag)
        return m_cropView;
    // Guards the array index below against a value outside the handle tags.
    if (tag < kFirstHandleTag || tag > kLastHandleTag)
        return nullptr;
    return m_handles[size_t(tag - kFirstHandleTag)];
}

void QEVImagePickerCropPreviewViewController::layoutViews()
{
    // A resize can arrive before viewDidLoad has built the views; viewDidLoad lays out again when
    // it is done.
    if (!m_contentView)
        return;
    const QRect content = cropContentFrame(QSizeF(size())).toRect();
    m_contentView->setGeometry(content);
    // Picture and mask fill the working area from its origin, so one set of coordinates serves the
    // image frame, the hole and the touch areas.
    m_imageView->setGeometry(QRect(QPoint(), content.size()));
    m_cropMaskView->setGeometry(QRect(QPoint(), content.size()));
    m_footerView->setGeometry(0, height() - int(kBarHeight), width(), int(kBarHeight));
    // Loading puts the crop rectangle back to its start, so it happens only when the working
    // area's size changes; a repeated layout at the same size keeps the user's crop.
    if (content.size() != m_loadedFor && !content.isEmpty()) {
        m_loadedFor = content.size();
        // The picture is never shown larger than the working area, so its longest side in device
        // pixels is enough: 350 × 670 points at a ratio of 2 gives a limit of 1340. The reduced
        // copy carries over turns already made.
        const qreal longest = std::max(content.width(), content.height()) * devicePixelRatioF();
        m_display = m_picture.reduced(qCeil(longest));
        loadImage();
    }
}

void QEVImagePickerCropPreviewViewController::loadImage()
{
    if (!m_contentView)
        return;
    // Measured on the full picture, not on m_display, so that m_imageScale leads to full-size
    // pixels. The frame must be set before the crop rectangle, and that before the three resets
    // that read it.
    const QSizeF pictureSize(m_picture.size());
    m_imageFrame = fittedImageFrame(QSizeF(m_contentView->size()), pictureSize);
    m_imageScale = QEVImagePickerCrop::imageScale(pictureSize, m_imageFrame);
    m_imageView->setPicture(m_display, m_imageFrame);
    m_cropRect = initialCropRect(m_imageFrame, pictureSize);
    resetCropView();
    resetPointViews();
    resetTouchArea();
}

void QEVImagePickerCropPreviewViewController::resetCropView()
{
    // A widget can only sit on whole points, so the border is rounded while the mask's hole keeps
    // the exact rectangle.
    m_cropView->setGeometry(m_cropRect.toRect());
    m_cropMaskView->setHole(m_cropRect);
}

void QEVImagePickerCropPreviewViewController::resetPointViews()
{
    for (int i = 0; i < 4; ++i) {
        QRectF marker(0, 0, kMarkerSide, kMarkerSide);
        marker.moveCenter(markerCentre(i + 1));
        m_points[size_t(i)]->move(marker.topLeft().toPoint());
    }
}

void QEVImagePickerCropPreviewViewController::resetTouchArea()
{
    for (int i = 0; i < 8; ++i) {
        const auto handle = CropHandle(kFirstHandleTag + i);
        m_handles[size_t(i)]->setGeometry(handleFrame(handle, m_cropRect).toRect());
    }
}

void QEVImagePickerCropPreviewViewController::disableOtherTouchViewFromView(QWidget* view)
{
    // moveWithRecognizer ignores a disabled view, so a second finger on another area cannot change
    // the crop until enableAllTouchViews runs at the end of the drag.
    for (QWidget* area : m_contentView->findChildren<TouchArea*>(Qt::FindDirectChildrenOnly)) {
        if (area != view)
            area->setEnabled(false);
    }
}

void QEVImagePickerCropPreviewViewController::enableAllTouchViews()
{
    for (QWidget* area : m_contentView->findChildren<TouchArea*>(Qt::FindDirectChildrenOnly))
        area->setEnabled(true);
}

void QEVImagePickerCropPreviewViewController::moveWithRecognizer(QWidget* view, DragPhase phase,
    const QPointF& point)
{
    if (!view || !view->isEnabled())
        return;
    switch (phase) {
    case DragPhase::Began:
        // Only the starting point is noted; the crop rectangle first changes with the next move.
        m_startPoint = point;
        resetTouchArea();
        disableOtherTouchViewFromView(view);
        break;
    case DragPhase::Changed:
        recognizerStateChanged(view, point);
        break;
    case DragPhase::Ended:
    case DragPhase::Cancelled:
        // A cancelled drag keeps the crop it had reached. The areas must be enabled again here, or
        // the next drag on another one would be ignored.
        resetTouchArea();
        enableAllTouchViews();
        break;
    }
}

void QEVImagePickerCropPreviewViewController::recognizerStateChanged(QWidget* view,
    const QPointF& point)
{
    auto* area = dynamic_cast<TouchArea*>(view);
    if (!area)
        return;
    const auto handle = CropHandle(area->tag());
    // Each step applies only the distance since the last point, so m_startPoint has to advance
    // with it: two moves of 5 would otherwise add 5 and then 10. Movement past a limit is used up:
    // with the left edge at 0, going 30 further left changes nothing, and coming back 10 puts the
    // edge at 10.
    m_cropRect = dragCrop(handle, m_cropRect, m_imageFrame, point - m_startPoint);
    m_startPoint = point;
    resetCropView();
    resetPointViews();
    // The handles catch up with a moved rectangle when its drag ends.
    if (handle != CropHandle::Rect)
        resetTouchArea();
}

void QEVImagePickerCropPreviewViewController::rotateImage()
{
    // Both pictures turn together, or the shown one would no longer match the size used for the
    // frame. loadImage then fits the picture anew and replaces an adjusted crop with the initial
    // one.
    m_picture.turnClockwise();
    m_display.turnClockwise();
    loadImage();
}

void QEVImagePickerCropPreviewViewController::retake()
{
    if (retakeBlock) {
        // The flag is shared with finishCrop, so of a retake and a finish tapped in quick
        // succession only the first takes effect.
        if (m_finishing)
            return;
        m_finishing = true;
        // The block is handed to the dismissal rather than called here; without a block the screen
        // is popped from its navigation stack instead.
        dismissViewController(true, retakeBlock);
        return;
    }
    if (QEVNavigationViewController* stack = navigationController())
        stack->popViewController(false);
}

QRectF QEVImagePickerCropPreviewViewController::cropAreaInImage() const
{
    // The namespace is spelled out because the plain name would find this member function.
    return QEVImagePickerCrop::cropAreaInImage(m_cropRect, m_imageFrame, m_imageScale);
}

void QEVImagePickerCropPreviewViewController::finishCrop()
{
    if (m_finishing)
        return;
    m_finishing = true;
    // Everything the delivery needs is taken now: the screen is gone when it runs.
    const QEVImagePickerCrop::TurnedPicture picture = m_picture;
    const QRectF area = cropAreaInImage();
    const CropFinishBlock block = cropFinishBlock;
    // The result is fitted to the whole screen, not to the working area: 400 × 800 points at a
    // scale of 2 allow up to 800 × 1600 pixels.
    const QSizeF screen = QSizeF(QEVWindow::screenSize());
    const qreal scale = screenScale();
    const CropSource source = m_source;
    // Captured by value, without `this`. The cutting and scaling happen inside this callback, and
    // only if there is a block to receive the picture.
    dismissViewController(true, [picture, area, block, screen, scale, source] {
        if (block)
            block(finishedCrop(picture, area, screen, scale, source));
    });
}

void QEVImagePickerCropPreviewViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    layoutViews();
}

void QEVImagePickerCropPreviewViewController::paintEvent(QPaintEvent*)
{
    // Gives the margins around the working area their black, since no child widget covers them.
    QPainter(this).fillRect(rect(), Qt::black);
}
