#include "ui/QEVSignView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// A line of the tag is at most a third of the screen's width, whatever that is now.
int lineWidth()
{
    return QEVWindow::screenSize().width() / 3;
}

} // namespace

QEVSignView::QEVSignView(QWidget* parent)
    : QWidget(parent)
{
    hide();
    // Painted, not styled: a list makes one per row, and style sheets make each costly to show.
    m_label = new QLabel(this);
    m_label->setFont(QEVAppStyle::systemFont(12));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::gray);
    m_label->setPalette(palette);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(true);
}

QString QEVSignView::shownText() const
{
    // At most two lines, cut at the tail.
    const QFontMetrics metrics(m_label->font());
    const int width = lineWidth();
    if (metrics.horizontalAdvance(m_text) <= 2 * width)
        return m_text;
    return metrics.elidedText(m_text, Qt::ElideRight, 2 * width - metrics.averageCharWidth());
}

void QEVSignView::resizeEvent(QResizeEvent*)
{
    // The label sits 3 pt in from every edge of the rounded background.
    m_label->setText(shownText());
    m_label->setGeometry(rect().adjusted(kInset, kInset, -kInset, -kInset));
}

void QEVSignView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QEVAppStyle::backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}

QEVSignView* QEVSignView::autoLayoutSignView(QWidget* parent)
{
    return new QEVSignView(parent);
}

void QEVSignView::setText(const QString& text)
{
    m_text = text;
    m_label->setText(shownText());
    setVisible(!text.isEmpty());
    updateGeometry();
    Q_EMIT textChanged(text);
}

QSize QEVSignView::sizeHint() const
{
    // As wide as the longest of its wrapped lines, as tall as they are.
    const QFontMetrics metrics(m_label->font());
    const QRect lines = metrics.boundingRect(QRect(0, 0, lineWidth(), 1 << 20),
                                             Qt::AlignLeft | Qt::TextWordWrap, shownText());
    // A point to spare, so that the label breaks its lines where the measure did.
    const int width = std::min(lines.width() + 1, lineWidth());
    const int height = std::max(lines.height(), metrics.height());
    return QSize(width + 2 * kInset, height + 2 * kInset);
}

QString QEVSignView::text() const
{
    return m_text;
}
