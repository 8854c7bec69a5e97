#include "ui/QEVTailLabel.h"

#include <QPainter>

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

void QEVTailLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}
