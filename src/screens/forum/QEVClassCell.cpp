/*
 * Lays out one row by hand: icon, wrapping title, avatar, red point and badge. The constructor
 * makes the parts with the icon, avatar and red point hidden, and whoever fills the row shows what
 * applies. The static height function runs the same layoutSubviews on a temporary row, so a change
 * to the title's geometry changes the measured height along with it.
 */
#include "screens/forum/QEVClassCell.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImages.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVWindow.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int kStandardSpacing = 8;
constexpr int kTitleAvatarGap = 10;

} // namespace

QEVClassCell::QEVClassCell(QWidget* parent)
    : QEVTableViewCell(Style::Default, QString(), parent)
{
    setBackgroundColor(Qt::white);

    m_iconImageView = new QLabel(contentView());
    m_iconImageView->setPixmap(QEVImages::named(QStringLiteral("Cl-icon-class")));
    m_iconImageView->setScaledContents(true);
    m_iconImageView->hide();

    m_titleLabel = new QLabel(contentView());
    m_titleLabel->setFont(QEVAppStyle::boldSystemFont(kTitleFontSize));
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_titleLabel->setPalette(palette);

    m_avatarImageView = new QLabel(contentView());
    m_avatarImageView->setScaledContents(true);
    m_avatarImageView->setStyleSheet(QStringLiteral("border-radius: 2px;"));
    m_avatarImageView->hide();

    m_notifyRedView = new QEVRedPointView(contentView());
    m_notifyRedView->hide();

    // The badge overhangs the avatar's corner, past the content's right edge.
    m_badgeView = new QEVBadgeView(this);
    setAccessoryType(Accessory::DisclosureIndicator);
}

qreal QEVClassCell::sideMargin(qreal width)
{
    // A window 375 wide gives 16.875.
    return 0.045 * width;
}

qreal QEVClassCell::heigthForCellWithTitle(const QString& title, bool withArrow)
{
    // Measured on a row laid out as the table shows it: the title's width is what is left beside
    // the icon, the avatar and the arrow, and a height worked out for any other width cuts lines.
    QEVClassCell cell;
    if (!withArrow)
        cell.setAccessoryType(Accessory::None);
    cell.titleLabel()->setText(title);
    // The width decides how the title wraps; 1000 is just a roomy height that does not enter the
    // result. A widget that is not shown gets its resize event later, so the layout is run
    // directly.
    cell.resize(QEVWindow::screenSize().width(), 1000);
    cell.layoutSubviews();
    const QLabel* label = cell.titleLabel();
    // An empty title still counts as one line, so its row does not collapse to the margins.
    const int titleHeight =
        title.isEmpty() ? label->fontMetrics().height() : label->heightForWidth(label->width());
    // The margins and the line add 30: a title 18 high makes a row of 48.
    return 2 * kTitleMargin + titleHeight + 1;
}

void QEVClassCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const QWidget* content = contentView();
    const qreal w = content->width();
    const qreal h = content->height();
    // Taken from the screen, not from the content, so the icon and title start at the same x with
    // or without an arrow.
    const qreal m = sideMargin(QEVWindow::screenSize().width());

    m_iconImageView->setGeometry(int(m), int((h - kIconSide) / 2), kIconSide, kIconSide);
    const qreal titleX = m + kIconSide + kStandardSpacing;
    const qreal avatarX = w - kAvatarSide;
    m_avatarImageView->setGeometry(int(avatarX), int((h - kAvatarSide) / 2), kAvatarSide,
                                   kAvatarSide);
    // The avatar's room is kept free even while it is hidden. The title therefore wraps alike with
    // and without unread comments, which the height function relies on, as it knows nothing of
    // them.
    const qreal titleRight = avatarX - kTitleAvatarGap;
    m_titleLabel->setGeometry(int(titleX), int(kTitleMargin),
                              int(std::max<qreal>(0, titleRight - titleX)),
                              int(std::max<qreal>(0, h - 2 * kTitleMargin)));
    m_notifyRedView->setGeometry(int(w - m - kRedPointWidth), int((h - kRedPointWidth) / 2),
                                 kRedPointWidth, kRedPointWidth);
    const QSize badge = m_badgeView->sizeHint();
    const QPoint origin = content->pos();
    // The badge is a child of the cell, not of the content view, so the content's origin is added.
    // Its right edge lies 10 past the avatar's, whatever its own width, so a wider badge grows to
    // the left.
    m_badgeView->setGeometry(origin.x() + int(avatarX + kAvatarSide + 10 - badge.width()),
                             origin.y() + int(m_avatarImageView->y() - 2.5), badge.width(),
                             badge.height());
    m_badgeView->raise();
}
