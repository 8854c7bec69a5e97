/*
 * Paints a grid of avatars with names and reports taps on them. The metrics struct turns indexes
 * into rectangles and points back into indexes, and painting and hit testing both rely on it.
 * Painting a cell for the first time creates its slot and requests its picture; when the picture
 * arrives, the callback stores it there and repaints that avatar. m_items and m_slots must keep
 * the same length, and a null slot means nothing was requested yet.
 */
#include "ui/QEVAvatarGridView.h"

#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTapRule.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

int QEVAvatarGridMetrics::lines(int count) const
{
    // Rounds up: 5 items in 4 columns give (5 + 3) / 4 = 2 lines.
    return count <= 0 ? 0 : (count + columns - 1) / columns;
}

qreal QEVAvatarGridMetrics::height(int count) const
{
    const int n = lines(count);
    return n * lineHeight + indent * (n + 1);
}

QRectF QEVAvatarGridMetrics::avatarRect(int index) const
{
    const int line = index / columns;
    const int column = index % columns;
    return {indent + column * (avatarSide + indent), indent + line * (lineHeight + indent),
            avatarSide, avatarSide};
}

int QEVAvatarGridMetrics::indexAt(const QPointF& point, int count) const
{
    const qreal pitchX = avatarSide + indent;
    const qreal pitchY = lineHeight + indent;
    if (pitchX <= 0 || pitchY <= 0 || point.x() < indent || point.y() < indent)
        return -1;
    const int column = int((point.x() - indent) / pitchX);
    const int line = int((point.y() - indent) / pitchY);
    const int index = line * columns + column;
    if (column >= columns || index >= count || !avatarRect(index).contains(point))
        return -1;
    return index;
}

//! One avatar's picture, with the object its picture request is tied to: a request ends with
//! its owner, so the grid's requests end with the grid.
struct QEVAvatarGridView::Slot {
    QObject owner;
    QPixmap picture;
};

QEVAvatarGridView::QEVAvatarGridView(QWidget* parent)
    : QWidget(parent)
{
}

// Defined here because destroying the slots needs the complete Slot type.
QEVAvatarGridView::~QEVAvatarGridView() = default;

void QEVAvatarGridView::setMetrics(const QEVAvatarGridMetrics& metrics)
{
    m_metrics = metrics;
    update();
}

void QEVAvatarGridView::setItems(QList<Item> items)
{
    // Dropping the slots first ends the requests of the old items, so a late picture cannot land
    // on a new item with the same index.
    m_slots.clear();
    m_items = std::move(items);
    m_slots.resize(m_items.size());
    // A press recorded against the old list must not become a tap on the new one.
    m_pressed = -1;
    update();
}

QRectF QEVAvatarGridView::nameRect(int index) const
{
    const QRectF avatar = m_metrics.avatarRect(index);
    const qreal side = m_metrics.avatarSide;
    // Only the measured height is used; the full avatar width is kept so that the name can be
    // centred under it.
    const QSizeF text = qev_sizeWithFont(m_items.value(index).name,
                                         QEVAppStyle::systemFont(kNameFontSize), {side, side});
    return {avatar.left(), avatar.bottom(), side, text.height()};
}

QPixmap QEVAvatarGridView::pictureAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const Slot* slot = m_slots[size_t(index)].get();
    return slot ? slot->picture : m_items[index].placeholder;
}

int QEVAvatarGridView::requestedCount() const
{
    return int(std::count_if(m_slots.cbegin(), m_slots.cend(),
                             [](const std::unique_ptr<Slot>& slot) { return bool(slot); }));
}

void QEVAvatarGridView::request(int index)
{
    auto slot = std::make_unique<Slot>();
    slot->picture = m_items[index].placeholder;
    Slot* raw = slot.get();
    // The slot is in place before load() because the callback can run during that call. It is held
    // by pointer, so `raw` stays valid as long as the slot exists.
    m_slots[size_t(index)] = std::move(slot);
    QEVImageLoader::shared()->load(
        &raw->owner, m_items[index].avatarURL, m_items[index].placeholder,
        [this, raw, index](const QPixmap& picture) {
            raw->picture = picture;
            // The placeholder comes back at once, inside the paint that asked for it.
            if (!m_painting)
                update(m_metrics.avatarRect(index).toAlignedRect());
        });
}

void QEVAvatarGridView::paintEvent(QPaintEvent* event)
{
    const int n = count();
    if (n == 0 || m_metrics.avatarSide <= 0)
        return;
    const QRectF exposed = event->rect();
    const qreal pitchY = m_metrics.lineHeight + m_metrics.indent;
    // Only the lines the exposed area touches; a name may hang below its line, so one line more
    // above.
    const int firstLine = std::max(0, int(std::floor((exposed.top() - m_metrics.indent) / pitchY)) - 1);
    const int lastLine = std::min(m_metrics.lines(n) - 1,
                                  int(std::floor((exposed.bottom() - m_metrics.indent) / pitchY)));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(QEVAppStyle::systemFont(kNameFontSize));
    // While this is set, a callback running inside request() does not schedule another repaint;
    // the loop reads the stored picture right afterwards.
    m_painting = true;
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int column = 0; column < m_metrics.columns; ++column) {
            const int i = line * m_metrics.columns + column;
            if (i >= n)
                break;
            const QRectF avatar = m_metrics.avatarRect(i);
            const QRectF name = nameRect(i);
            // This test comes before the request, so cells outside the exposed area ask for no
            // picture.
            if (!exposed.intersects(avatar.united(name)))
                continue;
            if (!m_slots[size_t(i)])
                request(i);
            const QPixmap picture = m_slots[size_t(i)]->picture;
            if (!picture.isNull()) {
                QPainterPath clip;
                clip.addRoundedRect(avatar, kAvatarCornerRadius, kAvatarCornerRadius);
                // The saved state keeps the rounded clip from cutting the badge and the name drawn
                // next.
                painter.save();
                painter.setClipPath(clip);
                painter.drawPixmap(QEVImageView::imageRect(picture.size(), avatar,
                                                           QEVImageView::ContentMode::AspectFill),
                                   picture, picture.rect());
                painter.restore();
            }
            const QPixmap& badge = m_items[i].badge;
            if (!badge.isNull()) {
                // Measured in logical pixels and capped at the avatar's size: a 40-pixel badge
                // with a device pixel ratio of 2 covers 20.
                const QSizeF size = badge.deviceIndependentSize().boundedTo(avatar.size());
                painter.drawPixmap(QRectF(avatar.bottomRight() - QPointF(size.width(), size.height()),
                                          size),
                                   badge, badge.rect());
            }
            painter.setPen(Qt::black);
            painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             m_items[i].name);
        }
    }
    m_painting = false;
}

void QEVAvatarGridView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = m_metrics.indexAt(event->position(), count());
    // Accepting the press keeps it from the parent and makes the matching release arrive here.
    event->accept();
}

void QEVAvatarGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_pressed;
    // Reset before the signal, whose receiver may replace the items; the local copy carries the
    // index.
    m_pressed = -1;
    // The release must fall on the avatar that was pressed, so sliding to a neighbour or into a
    // gap reports nothing.
    if (pressed >= 0 && QEVTapRule::isTap(this, event)
        && m_metrics.indexAt(event->position(), count()) == pressed)
        Q_EMIT avatarClicked(pressed);
}
