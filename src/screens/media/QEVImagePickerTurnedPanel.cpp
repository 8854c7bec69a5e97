/*
 * Draws a set of picture buttons and labels through one transform and turns mouse events back into
 * button hits through its inverse. Buttons and labels sit in two vectors, and the index returned
 * when one is added is its handle from then on, since entries are only appended. A subclass
 * assigns the frames in layoutPanel, which each resize calls. A press, its moves and its release
 * share m_pressed and m_pressedInside, which also decide the picture that painting picks.
 */
#include "screens/media/QEVImagePickerTurnedPanel.h"

#include "screens/media/QEVImagePickerCropMath.h"
#include "ui/QEVImages.h"

#include <QMouseEvent>
#include <QPainter>

QEVImagePickerTurnedPanel::QEVImagePickerTurnedPanel(QWidget* parent)
    : QWidget(parent)
{
}

QEVImagePickerTurnedPanel::~QEVImagePickerTurnedPanel() = default;

QTransform QEVImagePickerTurnedPanel::panelTransform() const
{
    return QEVImagePickerCrop::turnedPanelTransform(QSizeF(size()));
}

int QEVImagePickerTurnedPanel::addButton(const QString& imageName, std::function<void()> action)
{
    // The frame starts empty and an empty frame contains no point, so the button cannot be hit
    // until setButtonFrame places it.
    m_buttons.push_back(Button{{}, imageName, std::move(action)});
    return int(m_buttons.size()) - 1;
}

void QEVImagePickerTurnedPanel::setButtonImage(int button, const QString& imageName)
{
    m_buttons.at(button).imageName = imageName;
    update();
}

QString QEVImagePickerTurnedPanel::buttonImage(int button) const
{
    return m_buttons.at(button).imageName;
}

void QEVImagePickerTurnedPanel::setButtonFrame(int button, const QRectF& frame)
{
    // Schedules no repaint, unlike setButtonImage: frames are normally set from layoutPanel,
    // during a resize that repaints anyway.
    m_buttons.at(button).frame = frame;
}

QRectF QEVImagePickerTurnedPanel::buttonFrame(int button) const
{
    return m_buttons.at(button).frame;
}

int QEVImagePickerTurnedPanel::addLabel(const QString& text, int pixelSize)
{
    m_labels.push_back(Label{{}, text, pixelSize});
    return int(m_labels.size()) - 1;
}

void QEVImagePickerTurnedPanel::setLabelFrame(int label, const QRectF& frame)
{
    m_labels.at(label).frame = frame;
}

QString QEVImagePickerTurnedPanel::labelText(int label) const
{
    return m_labels.at(label).text;
}

int QEVImagePickerTurnedPanel::buttonAt(const QPointF& widgetPoint) const
{
    const QPointF point = panelTransform().inverted().map(widgetPoint);
    // Runs backwards because painting goes forwards: where frames overlap, the button drawn last
    // is the one hit.
    for (int i = int(m_buttons.size()) - 1; i >= 0; --i) {
        if (m_buttons[size_t(i)].frame.contains(point))
            return i;
    }
    return -1;
}

QPoint QEVImagePickerTurnedPanel::buttonCentre(int button) const
{
    return panelTransform().map(m_buttons.at(button).frame.center()).toPoint();
}

void QEVImagePickerTurnedPanel::paintPanelBackground(QPainter&) {}

void QEVImagePickerTurnedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A widget of 400 by 800 is laid out here as a panel of 800 by 400.
    layoutPanel(panelSize());
}

void QEVImagePickerTurnedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(panelTransform());
    paintPanelBackground(painter);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& button = m_buttons[i];
        const bool highlighted = int(i) == m_pressed && m_pressedInside;
        QPixmap picture;
        if (highlighted)
            picture = QEVImages::named(button.imageName + QStringLiteral("HL"));
        // Also reached when the highlighted picture does not exist, so a pressed button then keeps
        // its normal look.
        if (picture.isNull())
            picture = QEVImages::named(button.imageName);
        if (picture.isNull())
            continue;
        // Centred at its own size, as a custom button shows its picture.
        const QSizeF pictureSize = QSizeF(picture.size()) / picture.devicePixelRatio();
        // A picture 88 pixels wide with a device pixel ratio of 2 is drawn 44 wide, while the
        // source rectangle stays in pixels. The frame only centres it and bounds the hits; it
        // neither scales nor clips.
        QRectF target(QPointF(), pictureSize);
        target.moveCenter(button.frame.center());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }
    painter.setPen(Qt::white);
    for (const Label& label : m_labels) {
        QFont font = painter.font();
        font.setPixelSize(label.pixelSize);
        painter.setFont(font);
        painter.drawText(label.frame, Qt::AlignCenter, label.text);
    }
}

void QEVImagePickerTurnedPanel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = buttonAt(event->position());
    m_pressedInside = m_pressed >= 0;
    if (m_pressed < 0) {
        // Lets a press that misses the buttons go on to the parent widget.
        event->ignore();
        return;
    }
    update();
}

void QEVImagePickerTurnedPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed < 0)
        return;
    const bool inside = buttonAt(event->position()) == m_pressed;
    if (inside != m_pressedInside) {
        m_pressedInside = inside;
        update();
    }
}

void QEVImagePickerTurnedPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // The state is cleared before the action runs, because the panel may not exist afterwards.
    const int pressed = m_pressed;
    m_pressed = -1;
    m_pressedInside = false;
    update();
    if (pressed < 0 || buttonAt(event->position()) != pressed)
        return;
    // The action may close the screen holding this panel: it runs last.
    const std::function<void()> action = m_buttons[size_t(pressed)].action;
    if (action)
        action();
}
