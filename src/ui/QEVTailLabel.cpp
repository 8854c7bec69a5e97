#include "ui/QEVTailLabel.h"

#include <QPainter>

#include <cmath>

QEVTailLabel::QEVTailLabel(QWidget* parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QEVTailLabel::QEVTailLabel(QWidget* parent, const QFont& font, const QColor& color,
                           Qt::Alignment alignment)
    : QEVTailLabel(parent)
{
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setAlignment(alignment);
}

QString QEVTailLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void QEVTailLabel::setTextShadow(const QColor& color, const QPointF& offset)
{
    m_shadowColor = color;
    m_shadowOffset = offset;
    update();
}

void QEVTailLabel::paintEvent(QPaintEvent*)
{
    // The shadow is painted here rather than by a graphics effect, which would render the label
    // into a pixmap and tint it on every repaint, as on each frame of a screen sliding over it.
    QPainter painter(this);
    painter.setFont(font());
    const int flags = int(alignment()) | Qt::TextSingleLine;
    const QString text = shownText();
    if (m_shadowColor.isValid()) {
        // On whole device pixels, so the copy is the same glyphs moved, not drawn anew between
        // pixels.
        const qreal ratio = devicePixelRatioF();
        const QPointF shift(std::round(m_shadowOffset.x() * ratio) / ratio,
                            std::round(m_shadowOffset.y() * ratio) / ratio);
        painter.setPen(m_shadowColor);
        painter.drawText(QRectF(contentsRect()).translated(shift), flags, text);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), flags, text);
}
