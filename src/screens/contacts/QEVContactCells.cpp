// The three contact rows share their avatar and name: made, reset and placed alike.
#include "screens/contacts/QEVContactTitleCell.h"
#include "screens/contacts/QEVContactTitleRedNotifyCell.h"
#include "screens/contacts/QEVContactTitleSignCell.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSignView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWindow.h"

#include <QEvent>

namespace {

constexpr int kAvatarSide = 35;
constexpr int kAvatarLeft = 10;
// 10 + 35 + 10 = 55: the name starts 10 to the right of the avatar.
constexpr int kNameLeft = kAvatarLeft + kAvatarSide + 10;
// A one-line signature tag; two lines make it taller.
constexpr int kSignHeight = 24;

QEVImageView* makeAvatar(QWidget* parent)
{
    auto* avatar = new QEVImageView(parent);
    avatar->setCornerRadius(2);
    avatar->setContentMode(QEVImageView::ContentMode::AspectFill);
    return avatar;
}

QLabel* makeName(QWidget* parent)
{
    return new QEVTailLabel(parent, QEVAppStyle::boldSystemFont(15), Qt::black);
}

void resetAvatarAndName(QEVImageView* avatar, QLabel* name)
{
    // The load is cancelled first; otherwise a late avatar of the previous contact could fill the
    // row after it was emptied or given to someone else.
    QEVImageLoader::shared()->cancel(avatar);
    avatar->setImage(QPixmap());
    name->clear();
}

//! The avatar 10 from the left, centred; returns the name's left edge.
int placeAvatar(QEVImageView* avatar, int rowHeight)
{
    // Integer division rounds an odd remainder: a row 55 high puts the avatar at 10, and one 56
    // high also at 10.
    avatar->setGeometry(kAvatarLeft, (rowHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    return kNameLeft;
}

} // namespace

QEVContactTitleCell::QEVContactTitleCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_avatarImageView(makeAvatar(contentView()))
    , m_nameLabel(makeName(contentView()))
{
    layoutSubviews();
}

void QEVContactTitleCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    resetAvatarAndName(m_avatarImageView, m_nameLabel);
}

void QEVContactTitleCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int h = contentView()->height();
    const int x = placeAvatar(m_avatarImageView, h);
    // A content width of 320 leaves 320 - 10 - 55 = 255 for the name. In a row narrower than 65
    // the difference is negative and the width is held at 0.
    m_nameLabel->setGeometry(x, 0, std::max(0, contentView()->width() - 10 - x), h);
}

QEVContactTitleSignCell::QEVContactTitleSignCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_avatarImageView(makeAvatar(contentView()))
    , m_nameLabel(makeName(contentView()))
    , m_vNetImageView(makeAvatar(contentView()))
    , m_signView(QEVSignView::autoLayoutSignView(contentView()))
{
    setBackgroundColor(Qt::white);
    // The picture is set once and kept for the cell's life; reuse only hides the mark, so whoever
    // fills the row has to show it again when it applies.
    m_vNetImageView->setImage(QEVImages::named(QStringLiteral("VNetIcon")));
    m_vNetImageView->hide();
    // The tag's width follows the text its owner sets; its right edge stays put.
    connect(m_signView, &QEVSignView::textChanged, this, [this]() { layoutSubviews(); });
    layoutSubviews();
}

void QEVContactTitleSignCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    resetAvatarAndName(m_avatarImageView, m_nameLabel);
    // An emptied tag keeps a reused row from showing the previous contact's signature if its new
    // owner sets none.
    m_signView->setText(QString());
    m_vNetImageView->hide();
}

void QEVContactTitleSignCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int h = contentView()->height();
    const int x = placeAvatar(m_avatarImageView, h);
    // The name has a fixed width, so the mark always stands at the same place.
    const int nameWidth = QEVWindow::screenSize().width() / 3;
    // On a screen 360 wide the name gets 120, and the mark stands at 55 + 120 + 10 = 185 however
    // short the name is.
    m_nameLabel->setGeometry(x, 0, nameWidth, h);
    m_vNetImageView->setGeometry(x + nameWidth + 10, (h - 24) / 2, 24, 24);
    // The tag is as tall as its lines, 24 for one and taller for two, centred on the name.
    const QSize sign = m_signView->sizeHint();
    // A tag wanting 80 by 20 in a row 320 by 55 becomes 80 by 24 and lands at 320 - 10 - 80 = 230,
    // 15 from the top. One 40 high keeps its height and starts at 7. The caps keep it no wider
    // than the content and no taller than the row.
    const int signWidth = std::min(sign.width(), contentView()->width());
    const int signHeight = std::min(std::max(sign.height(), kSignHeight), h);
    m_signView->setGeometry(contentView()->width() - 10 - signWidth, (h - signHeight) / 2,
                            signWidth, signHeight);
}

QEVContactTitleRedNotifyCell::QEVContactTitleRedNotifyCell(const QString& reuseIdentifier,
                                                           QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_avatarImageView(makeAvatar(contentView()))
    , m_nameLabel(makeName(contentView()))
    , m_badgeView(QEVBadgeView::autoLayoutBadgeView(contentView()))
{
    setBackgroundColor(Qt::white);
    setAccessoryType(Accessory::DisclosureIndicator);
    // The badge's width follows its number; its right edge stays put.
    m_badgeView->installEventFilter(this);
    layoutSubviews();
}

void QEVContactTitleRedNotifyCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    resetAvatarAndName(m_avatarImageView, m_nameLabel);
    // Back to 0, so that a reused row does not carry the number of the entry it showed before.
    m_badgeView->setBadgeValue(0);
}

bool QEVContactTitleRedNotifyCell::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts only to resizes that come from the badge itself, not to those layoutSubviews causes
    // while it places the badge. The event is only watched: the base class still decides whether
    // it goes on to the badge.
    if (watched == m_badgeView && event->type() == QEvent::Resize && !m_placingBadge)
        layoutSubviews();
    return QEVTableViewCell::eventFilter(watched, event);
}

void QEVContactTitleRedNotifyCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int h = contentView()->height();
    const int x = placeAvatar(m_avatarImageView, h);
    // Wider than in the signature row, two thirds of the screen: 240 of 360.
    m_nameLabel->setGeometry(x, 0, QEVWindow::screenSize().width() * 2 / 3, h);
    const QSize badge = m_badgeView->sizeHint();
    // On a visible badge setGeometry delivers the resize event before it returns, which leads
    // straight back into eventFilter. Without the flag, layoutSubviews would be entered again from
    // within itself.
    m_placingBadge = true;
    // The badge's right edge stays 20 from the content's edge: at a width of 320, a badge 20 wide
    // starts at 280 and one 30 wide at 270.
    m_badgeView->setGeometry(contentView()->width() - 20 - badge.width(), (h - badge.height()) / 2,
                             badge.width(), badge.height());
    m_placingBadge = false;
}
