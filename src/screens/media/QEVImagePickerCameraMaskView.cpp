/*
 * Places the landscape camera's buttons, hint line and guide lines at positions taken from the
 * QEVImagePickerCrop functions. The constructor creates the elements once and keeps the index of
 * each, and layoutPanel uses those indices to place them for the panel size it is given. Taps on
 * capture, close, torch and album go out to blocks set by the owner. The grid toggle is handled
 * here: its flag decides both the button's picture and whether paintPanelBackground draws
 * anything.
 */
#include "screens/media/QEVImagePickerCameraMaskView.h"

#include "screens/media/QEVImagePickerCropMath.h"

#include <QPainter>

using QEVImagePickerCrop::MaskElement;

namespace {

QString bundleImage(const char* name)
{
    return QStringLiteral("QEVImagePicker.bundle/") + QLatin1String(name);
}

// An owner may leave a block unset, and calling an empty std::function throws, so such a tap does
// nothing.
void run(const std::function<void()>& block)
{
    if (block)
        block();
}

} // namespace

QEVImagePickerCameraMaskView::QEVImagePickerCameraMaskView(QWidget* parent)
    : QEVImagePickerTurnedPanel(parent)
{
    // Each lambda reads its block at the moment of the tap, so the owner can set or replace blocks
    // after construction.
    m_cameraBtn = addButton(bundleImage("QEVImagePickerCamera"), [this] { run(tapCaptureBlock); });
    m_cancelBtn = addButton(bundleImage("QEVImagePickerClose"), [this] { run(tapCancelBlock); });
    m_girdBtn = addButton(bundleImage("QEVImagePickerGridOn"), [this] { tapGrid(); });
    m_lightBtn =
        addButton(bundleImage("QEVImagePickerFlashlightOff"), [this] { run(tapLightBlock); });
    m_albumBtn = addButton(bundleImage("QEVImagePickerAlbum"), [this] { run(tapAlbumBlock); });
    m_noteLabel = addLabel(QStringLiteral("请横屏拍照，文字与参考线平行"), 14);
}

void QEVImagePickerCameraMaskView::setFlashlightOn(bool on)
{
    // Only the look changes here. A tap on the torch button leaves the picture alone until the
    // owner reports the new state through this call.
    m_flashlightOn = on;
    setButtonImage(m_lightBtn, on ? bundleImage("QEVImagePickerFlashlightOn")
                                  : bundleImage("QEVImagePickerFlashlightOff"));
}

void QEVImagePickerCameraMaskView::tapGrid()
{
    m_gridHidden = !m_gridHidden;
    setButtonImage(m_girdBtn, m_gridHidden ? bundleImage("QEVImagePickerGridOff")
                                           : bundleImage("QEVImagePickerGridOn"));
}

void QEVImagePickerCameraMaskView::layoutPanel(const QSizeF& panel)
{
    setButtonFrame(m_cameraBtn, maskElementFrame(MaskElement::Capture, panel));
    setButtonFrame(m_cancelBtn, maskElementFrame(MaskElement::Cancel, panel));
    setButtonFrame(m_girdBtn, maskElementFrame(MaskElement::Grid, panel));
    setButtonFrame(m_lightBtn, maskElementFrame(MaskElement::Light, panel));
    setButtonFrame(m_albumBtn, maskElementFrame(MaskElement::Album, panel));
    setLabelFrame(m_noteLabel, QEVImagePickerCrop::maskNoteFrame(panel));
}

void QEVImagePickerCameraMaskView::paintPanelBackground(QPainter& painter)
{
    if (m_gridHidden)
        return;
    // One device pixel, whatever the screen's scale.
    QPen pen(QColor(255, 255, 255, 128), 1.0 / devicePixelRatioF());
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    // With antialiasing on, so thin a line could be smeared over two rows of pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    for (const QLineF& line : QEVImagePickerCrop::gridLines(panelSize()))
        painter.drawLine(line);
    painter.restore();
}
