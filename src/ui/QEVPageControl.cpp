/*
 * Keeps a page count and a current page and paints them as a centred row of dots, the current one
 * opaque white and the others translucent. Both setters clamp the current page, so the count has
 * to be set first: a page set while the count is 0 becomes 0.
 */
#include "ui/QEVPageControl.h"

#include <QPainter>

#include <algorithm>

QEVPageControl::QEVPageControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QEVPageControl::setNumberOfPages(int count)
{
    m_numberOfPages = std::max(0, count);
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, m_numberOfPages - 1));
    updateVisibility();
    update();
}

void QEVPageControl::setCurrentPage(int page)
{
    m_currentPage = std::clamp(page, 0, std::max(0, m_numberOfPages - 1));
    update();
}

void QEVPageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    updateVisibility();
}

void QEVPageControl::updateVisibility()
{
    // With the flag off nothing changes here, so visibility is left to the caller.
    if (m_hidesForSinglePage)
        setVisible(m_numberOfPages > 1);
}

QRectF QEVPageControl::dotRect(int index, int count, qreal width, qreal height)
{
    // Three dots take 3 × 7 + 2 × 9 = 39, so in a width of 100 the row starts at 30.5.
    const qreal rowWidth = count * kDotSize + std::max(0, count - 1) * kDotSpacing;
    const qreal left = (width - rowWidth) / 2;
    return QRectF(left + index * (kDotSize + kDotSpacing), (height - kDotSize) / 2, kDotSize,
                  kDotSize);
}

void QEVPageControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfPages; ++i) {
        painter.setBrush(i == m_currentPage ? QColor(Qt::white) : QColor(255, 255, 255, 90));
        painter.drawEllipse(dotRect(i, m_numberOfPages, width(), height()));
    }
}
