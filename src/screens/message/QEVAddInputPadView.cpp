/*
 * Lays out picture-and-title buttons in rows that depend on the number of items. Adding a button
 * or resizing the pad runs layoutItems(), which places every button through itemFrame();
 * padHeight() applies the same column count, so height and frames agree. The pad does not set its
 * own height.
 */
#include "screens/message/QEVAddInputPadView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"

#include <QPainter>

#include <cmath>

QEVAddInputPadView::QEVAddInputPadView(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

QEVButton* QEVAddInputPadView::addItemWithImageName(const QString& imageName, const QString& title,
                                                    QObject* target, std::function<void()> action)
{
    auto* button = new QEVButton(this);
    const QPixmap picture = QEVImages::named(imageName);
    button->setImage(picture);
    button->setImage(picture, QEVButton::State::Highlighted);
    button->setText(title);
    button->setFont(QEVAppStyle::boldSystemFont(12));
    button->setTitleColor(QColor(153, 153, 153));
    QPixmap pressed(1, 1);
    pressed.fill(Qt::lightGray);
    button->setBackgroundImage(pressed, QEVButton::State::Highlighted);
    // The target is the connection's context object, so Qt drops the connection when it is
    // destroyed. Without a target or an action the button is still added but does nothing.
    if (target && action)
        connect(button, &QEVButton::clicked, target, std::move(action));
    m_buttonArray.append(button);
    // A child added to a parent already on screen stays hidden until it is shown.
    button->show();
    layoutItems();
    update();
    return button;
}

qreal QEVAddInputPadView::padHeight() const
{
    return padHeight(int(m_buttonArray.size()));
}

qreal QEVAddInputPadView::padHeight(int itemCount)
{
    // Integer division rounded up: 5 items give (5 + 3) / 4 = 2 rows, so 200; 0 items give 3 / 4 =
    // 0.
    return kRowHeight * ((itemCount + kColumns - 1) / kColumns);
}

QRectF QEVAddInputPadView::itemFrame(int index, int count, qreal width)
{
    // Fewer than four items share the whole width: on a 360 wide pad 3 items get 120 each, while 6
    // get 90, with item 5 at x 90, y 100. The count must be at least 1.
    const qreal itemWidth = count < kColumns ? width / count : width / kColumns;
    return QRectF((index % kColumns) * itemWidth, (index / kColumns) * kRowHeight, itemWidth,
                  kRowHeight);
}

void QEVAddInputPadView::layoutItems()
{
    const int count = int(m_buttonArray.size());
    for (int i = 0; i < count; ++i) {
        QEVButton* button = m_buttonArray.at(i);
        button->setGeometry(itemFrame(i, count, width()).toRect());
        // The picture above the title: each moved past the other's width and apart in height.
        const qreal imageWidth = button->image().deviceIndependentSize().width();
        const qreal titleWidth = button->titleRect().width();
        button->setTitleEdgeInsets(QMarginsF(-imageWidth, 60, 0, 0));
        button->setImageEdgeInsets(QMarginsF(0, -20, -titleWidth, 0));
    }
}

void QEVAddInputPadView::resizeEvent(QResizeEvent*)
{
    layoutItems();
}

void QEVAddInputPadView::paintEvent(QPaintEvent*)
{
    if (m_buttonArray.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::lightGray, 0.5));
    // A 0.5 wide line centred at 0.25 covers 0 to 0.5, so none of it is cut off at the top edge.
    painter.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
}
