/*
 * Draws a navigation bar: a filled background, a centred title and up to two item widgets. A call
 * to setItems retires the old widgets, asks the new items for theirs and ends in layoutItems,
 * which a resize runs again. The full title is kept apart from the label's text, so each layout
 * shortens it afresh and a widened bar regains the lost words.
 */
#include "ui/QEVNavigationBar.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVTailLabel.h"

#include <QLabel>
#include <QPainter>

QEVNavigationBar::QEVNavigationBar(QWidget* parent)
    : QWidget(parent)
    // A title longer than the room between the items ends in "…", at every width.
    , m_title(new QEVTailLabel(this, QEVAppStyle::boldSystemFont(20), Qt::white, Qt::AlignCenter))
{
    setFixedHeight(kHeight);
}

// Clears the caller's pointer through the reference, so layoutItems skips that side until a new
// widget is set.
void QEVNavigationBar::release(QPointer<QWidget>& widget, QEVBarButtonItem* item)
{
    if (!widget)
        return;
    if (item && item->kind() == QEVBarButtonItem::Kind::Custom && item->customView() == widget) {
        // A custom view belongs to its screen: hand it back hidden.
        widget->hide();
        widget->setParent(qobject_cast<QWidget*>(item->parent()));
        widget->hide();
    } else {
        widget->hide();
        // Deferred deletion lets a button's own click handler replace the items while that button
        // is still on the call stack.
        widget->deleteLater();
    }
    widget = nullptr;
}

void QEVNavigationBar::setItems(const QString& title, QEVBarButtonItem* left,
    QEVBarButtonItem* right)
{
    m_titleText = title;
    // Released before the item pointers change: the old item decides whether its widget is handed
    // back or deleted.
    release(m_leftWidget, m_leftItem);
    release(m_rightWidget, m_rightItem);
    m_leftItem = left;
    m_rightItem = right;
    if (left) {
        m_leftWidget = left->makeWidget(this);
        if (m_leftWidget)
            m_leftWidget->show();
    }
    if (right) {
        m_rightWidget = right->makeWidget(this);
        if (m_rightWidget)
            m_rightWidget->show();
    }
    layoutItems();
}

QString QEVNavigationBar::title() const
{
    return m_titleText;
}

QString QEVNavigationBar::shownTitle() const
{
    return m_title->text();
}

void QEVNavigationBar::layoutItems()
{
    const int barTop = kStatusHeight;
    int sideWidth = 60;
    if (m_leftWidget) {
        // A widget that already has a size keeps it; the hint serves only an empty one.
        const QSize size = m_leftWidget->size().isEmpty() ? m_leftWidget->sizeHint()
                                                          : m_leftWidget->size();
        m_leftWidget->setGeometry(10, barTop + (kBarHeight - size.height()) / 2, size.width(),
            size.height());
        sideWidth = std::max(sideWidth, 10 + size.width() + 4);
    }
    if (m_rightWidget) {
        const QSize size = m_rightWidget->size().isEmpty() ? m_rightWidget->sizeHint()
                                                           : m_rightWidget->size();
        m_rightWidget->setGeometry(width() - 10 - size.width(),
            barTop + (kBarHeight - size.height()) / 2, size.width(), size.height());
        sideWidth = std::max(sideWidth, 10 + size.width() + 4);
    }
    // The wider side is reserved on both sides, keeping the title centred: in a 320-wide bar, an
    // 80-wide item reserves 94, leaving 132. A bar too narrow gives 0.
    const int titleWidth = std::max(0, width() - 2 * sideWidth);
    m_title->setGeometry(sideWidth, barTop, titleWidth, kBarHeight);
    // A title longer than the room between the items ends in "…" instead of being cut at both
    // ends, where it reads as running under them.
    m_title->setText(
        m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, titleWidth));
}

void QEVNavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QEVAppStyle::navigationBarColor());
}

void QEVNavigationBar::resizeEvent(QResizeEvent*)
{
    layoutItems();
}
