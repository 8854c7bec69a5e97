/*
 * Paints a row of equal tabs from a list of items and reports taps on them. The setters change the
 * stored state and ask for a repaint, and paintEvent() draws everything from that state. Painting
 * and hit testing share tabRect(), so a tap lands on the tab that is seen there. A tap only emits
 * tabTapped(); the selection stays as it is until setSelectedIndex() is called.
 */
#include "ui/QEVTabBar.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"

#include <QMouseEvent>
#include <QPainter>

QEVTabBar::QEVTabBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
}

void QEVTabBar::setItems(const QList<QEVTabBarItem>& items)
{
    m_items = items;
    update();
}

void QEVTabBar::setItem(int index, const QEVTabBarItem& item)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = item;
    update();
}

void QEVTabBar::setBadgeValue(int index, const QString& badge)
{
    // An unchanged badge stops here too, which spares a repaint when the same count is set again.
    if (index < 0 || index >= m_items.size() || m_items[index].badgeValue == badge)
        return;
    m_items[index].badgeValue = badge;
    update();
}

QString QEVTabBar::badgeValue(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].badgeValue : QString();
}

void QEVTabBar::setSelectedIndex(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    update();
}

QRect QEVTabBar::tabRect(int index) const
{
    if (m_items.isEmpty())
        return {};
    const qreal tab = qreal(width()) / m_items.size();
    // Each width is the difference of two rounded edges, so neighbours meet without gaps. At width
    // 50 with 4 tabs the lefts are 0, 12, 25 and 37 and the widths 12, 13, 12 and 13.
    return QRect(int(tab * index), 0, int(tab * (index + 1)) - int(tab * index), height());
}

void QEVTabBar::mousePressEvent(QMouseEvent* event)
{
    m_pressed = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint()))
            m_pressed = i;
    }
}

void QEVTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the signal goes out. The tap counts only if the release falls in the tab
    // where the press began, so sliding off cancels it.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed >= 0 && tabRect(pressed).contains(event->position().toPoint()))
        Q_EMIT tabTapped(pressed);
}

void QEVTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap background = QEVImages::named(QStringLiteral("QEVTabBarBg"));
    if (background.isNull())
        painter.fillRect(rect(), QColor(250, 250, 250));
    else
        painter.drawPixmap(rect(), background);
    painter.fillRect(QRect(0, 0, width(), 1), QEVAppStyle::separatorColor());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = QEVAppStyle::systemFont(10);
    const QFont badgeFont = QEVAppStyle::systemFont(12);
    for (int i = 0; i < m_items.size(); ++i) {
        const QEVTabBarItem& item = m_items.at(i);
        const QRect tab = tabRect(i);
        const bool selected = i == m_selected;
        // A selected tab without a selected image keeps its normal one.
        const QPixmap image = QEVImages::named(selected && !item.selectedImageName.isEmpty()
                ? item.selectedImageName
                : item.imageName);
        const QRect imageRect(tab.center().x() - 15, 4, 30, 30);
        if (!image.isNull())
            painter.drawPixmap(imageRect, image);
        painter.setFont(titleFont);
        painter.setPen(selected ? QEVAppStyle::tabTitleSelectedColor()
                                : QEVAppStyle::tabTitleNormalColor());
        painter.drawText(QRect(tab.left(), 34, tab.width(), 13), Qt::AlignCenter, item.title);
        if (item.badgeValue.isEmpty())
            continue;
        painter.setFont(badgeFont);
        const int textWidth = painter.fontMetrics().horizontalAdvance(item.badgeValue);
        // Text 6 wide would give 16 and is raised to 18, which with the corner radius of 9 makes a
        // circle; text 20 wide gives a pill of 30.
        const int badgeWidth = std::max(18, textWidth + 10);
        const QRect badge(imageRect.right() - 6, 1, badgeWidth, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QEVAppStyle::badgeColor());
        painter.drawRoundedRect(badge, 9, 9);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, item.badgeValue);
    }
}
