/*
 * Shows a title and a detail line, both centred, over a plain background. The constructor makes
 * the two labels as children, and resizeEvent alone places them, as there is no layout.
 * setAddressRefused swaps the detail between two fixed texts and leaves the title as it was made.
 */
#include "ui/QEVWebLoadFailedView.h"

#include "ui/QEVAppStyle.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr int kTitleHeight = 24;
constexpr int kDetailHeight = 20;
constexpr int kGap = 8;
constexpr int kMargin = 10;

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

QEVWebLoadFailedView::QEVWebLoadFailedView(QWidget* parent)
    : QWidget(parent)
    , m_title(makeLabel(QStringLiteral("网页无法打开"), QEVAppStyle::boldSystemFont(16),
                        QColor(102, 102, 102), this))
    , m_detail(makeLabel(networkDetail(), QEVAppStyle::systemFont(14), QColor(153, 153, 153),
                         this)) {}

void QEVWebLoadFailedView::setAddressRefused(bool refused) {
    m_detail->setText(refused ? addressDetail() : networkDetail());
}

void QEVWebLoadFailedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QEVAppStyle::backgroundColor());
}

// At a height of 600, top is (600 - 24 - 8 - 20) / 2 - 60 = 214.
void QEVWebLoadFailedView::resizeEvent(QResizeEvent*) {
    // A little above the middle, where the eye rests on an empty screen.
    const int top = (height() - kTitleHeight - kGap - kDetailHeight) / 2 - height() / 10;
    // A view narrower than its two margins, say 15 wide, gets labels of width 0 instead of -5.
    const int width = std::max(0, this->width() - 2 * kMargin);
    m_title->setGeometry(kMargin, top, width, kTitleHeight);
    m_detail->setGeometry(kMargin, top + kTitleHeight + kGap, width, kDetailHeight);
}
