/*
 * Draws one table row: an optional image and two labels inside a content view, with the
 * background, accessory mark and separator line painted by the cell itself underneath. The labels,
 * the image and the delete button are made when first needed; creating a label, changing the
 * accessory, swiping and resizing all end in layoutSubviews(). The swipe offset moves the content
 * view and the painted background together, so layoutSubviews() and paintEvent() must apply it
 * alike.
 */
#include "ui/QEVTableViewCell.h"

#include "ui/QEVAppStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// The content view is painted by the cell (background and selection); it only holds children.
class ContentView : public QWidget {
public:
    using QWidget::QWidget;
};
} // namespace

QEVTableViewCell::QEVTableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_reuseIdentifier(reuseIdentifier)
    , m_contentView(new ContentView(this))
{
}

QLabel* QEVTableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = new QLabel(m_contentView);
        m_textLabel->setFont(QEVAppStyle::systemFont(17));
        // A child added to a parent that is already visible stays hidden until shown, and no
        // resize need follow, so the new label is shown and laid out here.
        m_textLabel->show();
        layoutSubviews();
    }
    return m_textLabel;
}

QLabel* QEVTableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = new QLabel(m_contentView);
        m_detailTextLabel->setFont(QEVAppStyle::systemFont(m_style == Style::Subtitle ? 12 : 17));
        QPalette palette = m_detailTextLabel->palette();
        palette.setColor(QPalette::WindowText, QColor(142, 142, 147));
        m_detailTextLabel->setPalette(palette);
        if (m_style == Style::Value1)
            m_detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_detailTextLabel->show();
        layoutSubviews();
    }
    return m_detailTextLabel;
}

QLabel* QEVTableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = new QLabel(m_contentView);
        m_imageView->setScaledContents(true);
        m_imageView->show();
        layoutSubviews();
    }
    return m_imageView;
}

void QEVTableViewCell::setAccessoryType(Accessory accessory)
{
    if (m_accessory == accessory)
        return;
    m_accessory = accessory;
    // An accessory takes 30 points from the content view, so the labels need new frames; the mark
    // itself is painted and needs the repaint.
    layoutSubviews();
    update();
}

void QEVTableViewCell::setSelected(bool selected, bool)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void QEVTableViewCell::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void QEVTableViewCell::setSeparatorInset(int left)
{
    m_separatorInset = left;
    update();
}

// Clears only the selection and the swipe. Texts, image, accessory and background keep the
// previous row's values, so whoever fills a reused cell must set them again.
void QEVTableViewCell::prepareForReuse()
{
    setSelected(false);
    if (m_swipeOffset != 0)
        setSwipeOffset(0, QString());
}

// Clamps the offset to 0..74: a drag of 100 leaves the content 74 points to the left, a negative
// one leaves it at rest. The button is made at the first positive offset and kept from then on,
// hidden whenever the offset is 0.
void QEVTableViewCell::setSwipeOffset(qreal offset, const QString& deleteTitle)
{
    m_swipeOffset = std::clamp<qreal>(offset, 0, kDeleteButtonWidth);
    if (m_swipeOffset > 0 && !m_deleteButton) {
        m_deleteButton = new QPushButton(this);
        m_deleteButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                           "font-size: 17px; }")
                .arg(QEVAppStyle::redButtonColor().name()));
        connect(m_deleteButton, &QPushButton::clicked, this, &QEVTableViewCell::deleteTapped);
    }
    if (m_deleteButton) {
        // An empty title keeps the text already there, so prepareForReuse() can close the swipe
        // without knowing one.
        if (!deleteTitle.isEmpty())
            m_deleteButton->setText(deleteTitle);
        m_deleteButton->setGeometry(width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, height());
        m_deleteButton->setVisible(m_swipeOffset > 0);
        m_deleteButton->lower();
    }
    layoutSubviews();
    update();
}

void QEVTableViewCell::layoutSubviews()
{
    const int accessoryWidth = m_accessory == Accessory::None ? 0 : 30;
    // The view moves left without changing its width, so a swipe does not reflow the labels. A
    // cell 320 wide with an accessory gets a content view of 290, and its labels end at x = 275.
    m_contentView->setGeometry(int(-m_swipeOffset), 0, width() - accessoryWidth, height());
    int x = 15;
    const int h = height();
    if (m_imageView && m_imageView->pixmap().isNull() == false) {
        // At height 44 the side is 34 and the image sits at y = 5, so the labels start at 15 + 34
        // + 10 = 59. From height 50 up the side stays 40.
        const int side = std::min(h - 10, 40);
        m_imageView->setGeometry(x, (h - side) / 2, side, side);
        x += side + 10;
    } else if (m_imageView) {
        m_imageView->setGeometry(x, 0, 0, 0);
    }
    const int right = m_contentView->width() - 15;
    if (m_style == Style::Subtitle && m_detailTextLabel) {
        // At height 44 the title covers y 1 to 23 and the detail 23 to 41, so the two touch
        // without overlapping.
        if (m_textLabel)
            m_textLabel->setGeometry(x, h / 2 - 21, right - x, 22);
        m_detailTextLabel->setGeometry(x, h / 2 + 1, right - x, 18);
        return;
    }
    if (m_style == Style::Value1 && m_detailTextLabel) {
        // The detail gets its natural width, but at most half the room. In a cell 320 wide without
        // image or accessory, x is 15 and right is 305, so the limit is 145; a detail of 60 starts
        // at 245 and the title ends at 237, 8 points before it.
        const int detailWidth = std::min(m_detailTextLabel->sizeHint().width(), (right - x) / 2);
        m_detailTextLabel->setGeometry(right - detailWidth, 0, detailWidth, h);
        if (m_textLabel)
            m_textLabel->setGeometry(x, 0, right - detailWidth - 8 - x, h);
        return;
    }
    if (m_textLabel)
        m_textLabel->setGeometry(x, 0, right - x, h);
    // The remaining cases have no place for a detail label, so one that was asked for anyway is
    // collapsed to nothing.
    if (m_detailTextLabel)
        m_detailTextLabel->setGeometry(x, 0, 0, 0);
}

void QEVTableViewCell::resizeEvent(QResizeEvent*)
{
    if (m_deleteButton)
        m_deleteButton->setGeometry(width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, height());
    layoutSubviews();
}

void QEVTableViewCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect content(int(-m_swipeOffset), 0, width(), height());
    painter.fillRect(content, m_selected && m_selectionStyle != SelectionStyle::None
            ? QColor(217, 217, 217)
            : m_background);
    if (m_accessory == Accessory::DisclosureIndicator) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(199, 199, 204), 2));
        // Measured from the shifted content, so the mark slides with the row. At width 320 and at
        // rest content.right() is 319 and cx is 301, inside the 30 points the content view leaves
        // free.
        const int cx = content.right() - 18;
        const int cy = height() / 2;
        painter.drawPolyline(QPolygon({QPoint(cx - 4, cy - 7), QPoint(cx + 3, cy), QPoint(cx - 4, cy + 7)}));
    } else if (m_accessory == Accessory::Checkmark) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QEVAppStyle::buttonColor(), 2));
        const int cx = content.right() - 20;
        const int cy = height() / 2;
        painter.drawPolyline(QPolygon({QPoint(cx - 6, cy), QPoint(cx - 1, cy + 5), QPoint(cx + 7, cy - 6)}));
    }
    // Painted last so the background does not cover it, and measured from the cell rather than the
    // content, so the line stays put during a swipe.
    if (m_separatorInset >= 0)
        painter.fillRect(QRect(m_separatorInset, height() - 1, width() - m_separatorInset, 1),
            QEVAppStyle::separatorColor());
}
