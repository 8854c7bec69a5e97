#include "ui/QEVTableViewHeaderFooterView.h"

#include "ui/QEVAppStyle.h"

#include <QLabel>
#include <QPainter>

QEVTableViewHeaderFooterView::QEVTableViewHeaderFooterView(const QString& reuseIdentifier,
    QWidget* parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
    , m_contentView(new QWidget(this))
{
}

QLabel* QEVTableViewHeaderFooterView::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = new QLabel(m_contentView);
        m_textLabel->setFont(QEVAppStyle::boldSystemFont(14));
        QPalette palette = m_textLabel->palette();
        palette.setColor(QPalette::WindowText, QColor(109, 109, 114));
        m_textLabel->setPalette(palette);
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
        m_textLabel->show();
    }
    return m_textLabel;
}

void QEVTableViewHeaderFooterView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void QEVTableViewHeaderFooterView::resizeEvent(QResizeEvent*)
{
    m_contentView->setGeometry(rect());
    if (m_textLabel)
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
}

void QEVTableViewHeaderFooterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}
