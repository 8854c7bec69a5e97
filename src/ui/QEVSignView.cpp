#include "ui/QEVSignView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QPainter>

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
    m_label->setMaximumWidth(QEVWindow::screenSize().width() / 3);
}

void QEVSignView::resizeEvent(QResizeEvent*)
{
    // The label sits 3 pt in from every edge of the rounded background.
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
    // At most two lines of a third of the screen's width, cut at the tail.
    m_label->setMaximumWidth(QEVWindow::screenSize().width() / 3);
    const QFontMetrics metrics(m_label->font());
    const int lineWidth = m_label->maximumWidth();
    QString shown = text;
    if (metrics.horizontalAdvance(text) > 2 * lineWidth)
        shown = metrics.elidedText(text, Qt::ElideRight, 2 * lineWidth - metrics.averageCharWidth());
    m_text = text;
    m_label->setText(shown);
    setVisible(!text.isEmpty());
    updateGeometry();
    Q_EMIT textChanged(text);
}

QSize QEVSignView::sizeHint() const
{
    // A word-wrapping label would offer a narrower, taller shape than one line needs.
    const QFontMetrics metrics(m_label->font());
    const int width = std::min(metrics.horizontalAdvance(m_label->text()), m_label->maximumWidth());
    const int height = std::max(m_label->heightForWidth(width), metrics.height());
    return QSize(width + 2 * kInset, height + 2 * kInset);
}

QString QEVSignView::text() const
{
    return m_text;
}
