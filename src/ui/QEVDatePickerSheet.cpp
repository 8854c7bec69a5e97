/*
 * Presents a date picker at the bottom of the key window, fades it in and hands the picked date to
 * a callback. Both ways out end in cancel(): the button goes through confirm(), which calls the
 * block first, and a tap on the area above goes there directly. A sheet serves once, because
 * cancel() sets m_closing for good and the sheet deletes itself after the fade. Code that keeps a
 * pointer to it must expect that.
 */
#include "ui/QEVDatePickerSheet.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVWindow.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
// A plain widget that reports taps through a callback, so it needs no signal of its own.
class TapArea : public QWidget {
public:
    TapArea(QWidget* parent, std::function<void()> onTap)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
    }

protected:
    // Lifting the finger outside the area is no tap, so a touch can be dragged off to call it off.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    // QWidget ignores presses by default, which would pass the touch and its release to the sheet.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    std::function<void()> m_onTap;
};
} // namespace

QEVDatePickerSheet::QEVDatePickerSheet(QEVDatePicker::Mode mode, QWidget* parent)
    : QWidget(parent)
    , m_datePicker(new QEVDatePicker(mode, this))
    , m_tapArea(new TapArea(this, [this]() { cancel(); }))
    , m_toolbar(new QWidget(this))
    , m_line(new QWidget(this))
{
    resize(QEVWindow::screenSize());
    auto* done = new QPushButton(QStringLiteral("完成"), m_toolbar);
    done->setFlat(true);
    done->setFont(QEVAppStyle::systemFont(17));
    done->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                            .arg(QEVAppStyle::buttonColor().name()));
    done->adjustSize();
    connect(done, &QPushButton::clicked, this, &QEVDatePickerSheet::confirm);
    m_confirmButton = done;
    m_toolbar->setAutoFillBackground(true);
    QPalette toolbarPalette = m_toolbar->palette();
    toolbarPalette.setColor(QPalette::Window, QColor(247, 247, 247));
    m_toolbar->setPalette(toolbarPalette);
    m_line->setAutoFillBackground(true);
    QPalette linePalette = m_line->palette();
    linePalette.setColor(QPalette::Window, QColor(178, 178, 178));
    m_line->setPalette(linePalette);
    // layoutSheet() reads m_confirmButton, which has no value until the button above is made, so
    // this call must follow it.
    layoutSheet();
}

void QEVDatePickerSheet::layoutSheet()
{
    const DatePickerSheetLayout layout = datePickerSheetLayout(width(), height(),
        QEVDatePicker::kHeight, width(), QEVWindow::screenScale());
    m_tapArea->setGeometry(layout.tapArea.toRect());
    m_toolbar->setGeometry(layout.toolbar.toRect());
    // From the right: a fixed space of 20, then "完成"; a flexible space fills the rest.
    const QSize buttonSize(m_confirmButton->width() + 16, 44);
    m_confirmButton->setGeometry(m_toolbar->width() - 20 - buttonSize.width(), 0,
        buttonSize.width(), buttonSize.height());
    m_datePicker->setGeometry(layout.picker.toRect());
    // toAlignedRect() rounds outwards, so a line a third of a point high still gets one full row,
    // where toRect() could round it to nothing.
    m_line->setGeometry(layout.line.toAlignedRect());
    m_line->raise();
}

void QEVDatePickerSheet::resizeEvent(QResizeEvent*)
{
    layoutSheet();
}

void QEVDatePickerSheet::setDate(const QDateTime& date)
{
    if (date.isValid())
        m_datePicker->setDate(date);
}

// The picker reads an invalid bound as no bound. Since such dates stop here, a limit set through
// the sheet can be replaced but not removed.
void QEVDatePickerSheet::setMinDate(const QDateTime& date)
{
    if (date.isValid())
        m_datePicker->setMinimumDate(date);
}

void QEVDatePickerSheet::setMaxDate(const QDateTime& date)
{
    if (date.isValid())
        m_datePicker->setMaximumDate(date);
}

QDateTime QEVDatePickerSheet::date() const
{
    return m_datePicker->date();
}

QDateTime QEVDatePickerSheet::minDate() const
{
    return m_datePicker->minimumDate();
}

QDateTime QEVDatePickerSheet::maxDate() const
{
    return m_datePicker->maximumDate();
}

// QWidget::show() is not virtual: called through a QWidget pointer, it shows the sheet without
// moving it to the key window or fading it. With no key window the sheet keeps its parent and
// size.
void QEVDatePickerSheet::show()
{
    if (QEVWindow* window = QEVWindow::keyWindow()) {
        setParent(window);
        setGeometry(window->rect());
    }
    layoutSheet();
    auto* effect = new QGraphicsOpacityEffect(this);
    // Starts transparent before the widget is shown, so the sheet does not flash up at full
    // strength.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    QWidget::show();
    raise();
    // setGraphicsEffect() deletes the effect it replaces, so a cancel() during the fade-in
    // destroys this one. The guarded pointer then turns null and the step does nothing.
    QPointer<QGraphicsOpacityEffect> fade = effect;
    QPointer<QEVDatePickerSheet> self = this;
    QEVAnimator::animate(this, kFadeMsec,
        [fade](qreal t) {
            if (fade)
                fade->setOpacity(t);
        },
        [self]() {
            if (self)
                self->setGraphicsEffect(nullptr);
        });
}

// The block runs before m_closing is set, so it may call cancel() itself and the call below then
// returns at once. It must not delete the sheet, which is still used afterwards.
void QEVDatePickerSheet::confirm()
{
    if (m_closing)
        return;
    const QDateTime picked = m_datePicker->date();
    if (m_dateBlock)
        m_dateBlock(picked);
    cancel();
}

void QEVDatePickerSheet::cancel()
{
    if (m_closing)
        return;
    // Set before the fade, so further taps on the button or above the sheet do nothing while it
    // runs.
    m_closing = true;
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1);
    setGraphicsEffect(effect);
    QPointer<QGraphicsOpacityEffect> fade = effect;
    QPointer<QEVDatePickerSheet> self = this;
    QEVAnimator::animate(this, kFadeMsec,
        [fade](qreal t) {
            if (fade)
                fade->setOpacity(1 - t);
        },
        [self]() {
            if (!self)
                return;
            self->hide();
            // Deletion waits for the event loop, so the sheet is not destroyed inside its own
            // animation callback.
            self->deleteLater();
        });
}

void QEVDatePickerSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The same calculation as in layoutSheet(), so the white panel stays in line with the controls
    // placed on it.
    const DatePickerSheetLayout layout = datePickerSheetLayout(width(), height(),
        QEVDatePicker::kHeight, width(), QEVWindow::screenScale());
    painter.fillRect(layout.panel, Qt::white);
}
