/*
 * Implements the picker's two bars and the check button that the header bar holds. Clicks travel
 * outwards through optional callbacks, while state comes in through setters such as setCount and
 * setChecked. A click on the check button first flips its own state and then reaches the header's
 * callback with the new value. Both bars place their children by hand from their current size and
 * paint their own background.
 */
#include "screens/media/QEVImagePickerBottomBar.h"
#include "screens/media/QEVImagePickerCheckButton.h"
#include "screens/media/QEVImagePickerHeaderBar.h"
#include "screens/media/QEVImagePickerStyle.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVWindow.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

// The colours fill %1 to %3 in one call and %4 is left in the result, so each caller must add a
// further arg() with the text alignment.
QString buttonStyle(const QColor& normal, const QColor& highlighted)
{
    QColor disabled = normal;
    disabled.setAlphaF(0.5);
    return QStringLiteral("QPushButton { border: none; background: transparent; color: %1; "
                          "font-size: 15px; text-align: %4; }"
                          "QPushButton:pressed { color: %2; }"
                          "QPushButton:disabled { color: %3; }")
        .arg(normal.name(QColor::HexArgb), highlighted.name(QColor::HexArgb),
            disabled.name(QColor::HexArgb));
}

// To be called from the widget's own paintEvent, since Qt lets a widget be painted only there.
void paintBackground(QWidget* widget, const QColor& color)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), color);
}

} // namespace

// Check button ----------------------------------------------------------------------------------

QEVImagePickerCheckButton::QEVImagePickerCheckButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Connected first, so whoever listens to clicked() reads the flipped state.
    connect(this, &QAbstractButton::clicked, this, [this] { flip(); });
}

// Changes the state without a signal or an animation, which suits a state set from code.
void QEVImagePickerCheckButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void QEVImagePickerCheckButton::flip()
{
    // The state changes before the animation starts, so the new picture is the one that pops.
    setSelected(!m_selected);
    // The animation's callbacks may run after the button is gone. The QPointer then reads as null
    // and they do nothing.
    QPointer<QEVImagePickerCheckButton> self = this;
    QEVAnimator::animate(this, kPopMsec,
        [self](qreal t) {
            if (self) {
                self->m_scale = QEVBadgeView::popScale(t);
                self->update();
            }
        },
        [self] {
            if (self) {
                // Sets the scale to exactly 1, whatever the last step left, so the picture rests
                // at its true size.
                self->m_scale = 1.0;
                self->update();
            }
        });
}

void QEVImagePickerCheckButton::paintEvent(QPaintEvent*)
{
    const QPixmap image = m_selected ? QEVImagePickerStyle::checkBtnHLImage()
                                      : QEVImagePickerStyle::checkBtnImage();
    // Without a picture nothing is drawn, but the button still takes clicks.
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = image.deviceIndependentSize();
    const QPointF centre = QRectF(rect()).center();
    // The origin moves to the centre before scaling, so the picture grows and shrinks about its
    // middle and not from a corner.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    // The target is in logical units and the source in pixels: 46 pixels at a ratio of 2 are drawn
    // from -11.5 to 11.5.
    painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), image,
        QRectF(image.rect()));
}

// Bottom bar ------------------------------------------------------------------------------------

QEVImagePickerBottomBar::QEVImagePickerBottomBar(QWidget* parent)
    : QWidget(parent)
    , m_previewButton(new QPushButton(QStringLiteral("预览"), this))
    , m_confirmButton(new QPushButton(QStringLiteral("完成"), this))
    , m_countLabel(new QEVBadgeView(this))
    , m_line(new QWidget(this))
    , m_background(0, 138, 224)
{
    const QColor preview = QEVImagePickerStyle::previewBtnColor();
    m_previewButton->setStyleSheet(buttonStyle(preview, preview).arg(QStringLiteral("left")));
    m_confirmButton->setStyleSheet(
        buttonStyle(QEVImagePickerStyle::finishBtnColor(), Qt::lightGray).arg(QStringLiteral("right")));
    // Both buttons stay disabled until setCount() gets at least 1.
    m_previewButton->setEnabled(false);
    m_confirmButton->setEnabled(false);
    m_countLabel->setBadgeColor(QEVImagePickerStyle::badgeLabelColor());
    m_countLabel->setBadgeValue(0);
    m_countLabel->hide();
    m_line->setAutoFillBackground(true);
    QPalette linePalette = m_line->palette();
    linePalette.setColor(QPalette::Window, QColor(211, 211, 211));
    m_line->setPalette(linePalette);
    // The callback is read at the click, so it can be set or replaced after construction; an empty
    // one makes the click do nothing.
    connect(m_previewButton, &QPushButton::clicked, this, [this] {
        if (previewBlock)
            previewBlock();
    });
    connect(m_confirmButton, &QPushButton::clicked, this, [this] {
        if (confirmBlock)
            confirmBlock();
    });
}

void QEVImagePickerBottomBar::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

// Zero and negative counts are treated alike: both buttons are disabled and the badge is hidden.
void QEVImagePickerBottomBar::setCount(int count)
{
    const bool any = count >= 1;
    m_previewButton->setEnabled(any);
    m_confirmButton->setEnabled(any);
    if (any) {
        m_countLabel->setBadgeValue(count, true);
        m_countLabel->show();
    } else {
        m_countLabel->setBadgeValue(0);
        m_countLabel->hide();
    }
    // The badge is placed by its size hint, which can change with the number, so the layout is run
    // again to hold its right edge in place.
    resizeEvent(nullptr);
}

// Hides the line along the top together with the preview button; the confirm button and the badge
// are left as they are.
void QEVImagePickerBottomBar::setHidenPreview(bool hidden)
{
    m_previewButton->setHidden(hidden);
    m_line->setHidden(hidden);
}

void QEVImagePickerBottomBar::paintEvent(QPaintEvent*)
{
    paintBackground(this, m_background);
}

void QEVImagePickerBottomBar::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    m_previewButton->setGeometry(15, 0, int(w * 0.3), h);
    // At a width of 400 the preview button runs from 15 to 135 and the confirm button from 325 to
    // 385, and a badge 20 wide covers 315 to 335.
    const int confirmWidth = int(w * 0.15);
    const int confirmLeft = w - 15 - confirmWidth;
    m_confirmButton->setGeometry(confirmLeft, 0, confirmWidth, h);
    // The badge's right edge sits 10 points into the confirm button, vertically centred.
    const QSize badge = m_countLabel->sizeHint();
    m_countLabel->setGeometry(confirmLeft + 10 - badge.width(), (h - badge.height()) / 2,
        badge.width(), badge.height());
    // The badge overlaps the confirm button, so it has to lie on top to be seen whole.
    m_countLabel->raise();
    const qreal scale = qMax<qreal>(1.0, devicePixelRatioF());
    m_line->setGeometry(0, 0, w, qMax(1, int(1 / scale)));
}

// Header bar ------------------------------------------------------------------------------------

QEVImagePickerHeaderBar::QEVImagePickerHeaderBar(QWidget* parent)
    : QWidget(parent)
    , m_backButton(new QPushButton(this))
    , m_checkButton(new QEVImagePickerCheckButton(this))
    , m_background(0, 138, 224, int(0.8 * 255))
{
    m_backButton->setIcon(QEVImagePickerStyle::previewNavigationBackBtnImage());
    // Without an explicit size Qt would fit the icon to the style's default icon size.
    m_backButton->setIconSize(QEVImagePickerStyle::previewNavigationBackBtnImage().size());
    m_backButton->setFlat(true);
    m_backButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (backBlock)
            backBlock();
    });
    // The check button connected its own flip in its constructor, and Qt runs slots in the order
    // they were connected, so isSelected() already holds the new state here.
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] {
        if (checkBlock)
            checkBlock(m_checkButton->isSelected());
    });
}

void QEVImagePickerHeaderBar::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

// Does not count as a click, so checkBlock is not called and the caller can set the mark without
// hearing it back.
void QEVImagePickerHeaderBar::setChecked(bool checked)
{
    m_checkButton->setSelected(checked);
}

void QEVImagePickerHeaderBar::paintEvent(QPaintEvent*)
{
    paintBackground(this, m_background);
}

void QEVImagePickerHeaderBar::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // The top 20 stay free in both buttons. In a bar 320 by 64 the back button is 44 high, and the
    // check button is 64 wide and 44 high, starting at 256 and touching the right edge.
    m_backButton->setGeometry(15, 20, int(w * 0.3), h - 20);
    m_checkButton->setGeometry(w - h, 20, h, h - 20);
}
