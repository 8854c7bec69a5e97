/*
 * A reusable section header made of a stretched background picture with a title label over it. A
 * table needs registerIn() once before dequeue() can hand out headers, and dequeue() sets the
 * title on each one it returns. Geometry is computed in resizeEvent(), which the constructor also
 * calls directly.
 */
#include "screens/contacts/QEVContactHeaderView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWindow.h"

QEVContactHeaderView::QEVContactHeaderView(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewHeaderFooterView(reuseIdentifier, parent)
    , m_background(new QEVImageView(this))
    , m_titleLabel(new QEVTailLabel(this, QEVAppStyle::boldSystemFont(13), Qt::darkGray))
{
    m_background->setContentMode(QEVImageView::ContentMode::ScaleToFill);
    m_background->setImage(QEVImages::named(QStringLiteral("TableViewSectionTitleBg")));
    // Engraved look: a white copy of the text half a point down and right.
    m_titleLabel->setTextShadow(Qt::white, QPointF(0.5, 0.5));
    // Places the picture and label without waiting for a first resize. The event is null here, so
    // resizeEvent() must not read from it.
    resizeEvent(nullptr);
}

QLabel* QEVContactHeaderView::titleLabel() const
{
    return m_titleLabel;
}

void QEVContactHeaderView::registerIn(QEVTableView* table)
{
    table->registerHeaderFooterClass(QString::fromLatin1(kReuseIdentifier),
                                     [](const QString& id) { return new QEVContactHeaderView(id); });
}

QEVContactHeaderView* QEVContactHeaderView::dequeue(QEVTableView* table, const QString& title)
{
    // The static cast is unchecked: it relies on registerIn() having tied this identifier to this
    // class.
    auto* header = static_cast<QEVContactHeaderView*>(
        table->dequeueReusableHeaderFooterViewWithIdentifier(QString::fromLatin1(kReuseIdentifier)));
    header->setTitle(title);
    return header;
}

void QEVContactHeaderView::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

void QEVContactHeaderView::prepareForReuse()
{
    QEVTableViewHeaderFooterView::prepareForReuse();
    m_titleLabel->clear();
}

void QEVContactHeaderView::resizeEvent(QResizeEvent* event)
{
    QEVTableViewHeaderFooterView::resizeEvent(event);
    const int screenWidth = QEVWindow::screenSize().width();
    const int strip = int(heightForHeader());
    // The picture covers the wider of screen and view, while the title follows the screen alone:
    // at 320 it runs from 10 to 305, leaving 15 free on the right.
    m_background->setGeometry(0, 0, std::max(screenWidth, width()), strip);
    m_titleLabel->setGeometry(10, 0, screenWidth - 25, strip);
}

void QEVContactHeaderView::paintEvent(QPaintEvent*)
{
    // The strip picture is the whole background.
}
