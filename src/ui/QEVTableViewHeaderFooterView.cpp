/*
 * Paints a flat background behind a content view that fills the widget, with a title label made on
 * first request and placed again whenever the size or margin changes.
 */
#include "ui/QEVTableViewHeaderFooterView.h"

#include "ui/QEVAppStyle.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
        m_textLabel->setFont(titleFont());
        m_textLabel->setWordWrap(true);
        QPalette palette = m_textLabel->palette();
        palette.setColor(QPalette::WindowText, QColor(109, 109, 114));
        m_textLabel->setPalette(palette);
        // No resize may follow, so a label made after the view got its size is placed here.
        placeTextLabel();
        // A child added to a parent already on screen stays hidden until shown.
        m_textLabel->show();
    }
    return m_textLabel;
}

void QEVTableViewHeaderFooterView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

QFont QEVTableViewHeaderFooterView::titleFont()
{
    return QEVAppStyle::boldSystemFont(14);
}

qreal QEVTableViewHeaderFooterView::textMargin(Margin margin, qreal width)
{
    return margin ? std::round(margin(width)) : 15;
}

void QEVTableViewHeaderFooterView::setTextMargin(Margin margin)
{
    m_textMargin = margin;
    placeTextLabel();
}

void QEVTableViewHeaderFooterView::placeTextLabel()
{
    if (!m_textLabel)
        return;
    const int margin = int(textMargin(m_textMargin, width()));
    // At width 320 the default margin of 15 leaves 290 for the text; at width 20 the difference is
    // -10, so the label gets width 0.
    m_textLabel->setGeometry(margin, 0, std::max(0, width() - 2 * margin), height());
}

void QEVTableViewHeaderFooterView::resizeEvent(QResizeEvent*)
{
    m_contentView->setGeometry(rect());
    placeTextLabel();
}

void QEVTableViewHeaderFooterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}
