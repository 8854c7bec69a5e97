/*
 * Lays out one row in a single line: a name, an optional mark and a button. The constructor
 * creates the views once with contentView() as parent, and layoutSubviews() gives them their
 * frames from the name's current text and the mark's hidden flag. A text set or a mark shown later
 * therefore takes its place at the next layout pass. A click on the button leaves the cell as its
 * own signal, so the owner decides what it does.
 */
#include "screens/contacts/QEVContactDetailCell.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingCell.h"
#include "ui/QEVWindow.h"

#include <QLabel>

QEVContactDetailCell::QEVContactDetailCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_titleLabel(new QLabel(contentView()))
    , m_contentLabel(new QLabel(contentView()))
    , m_modifyAliasButton(new QEVButton(contentView()))
    , m_vNetImageView(new QEVImageView(contentView()))
{
    setSelectionStyle(SelectionStyle::None);
    setAccessoryType(Accessory::None);
    m_titleLabel->setFont(QEVAppStyle::boldSystemFont(15));
    m_titleLabel->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    m_contentLabel->setFont(QEVAppStyle::systemFont(15));
    m_contentLabel->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    // Stays without a frame: layoutSubviews() does not place this label, so showing it takes a
    // change there too.
    m_contentLabel->hide();
    m_modifyAliasButton->setImage(QEVImages::named(QStringLiteral("modifyAlias")));
    m_modifyAliasButton->setImage(QEVImages::named(QStringLiteral("modifyAliasH")),
                                  QEVButton::State::Highlighted);
    // Signal to signal: the click is passed on without a slot in between.
    connect(m_modifyAliasButton, &QEVButton::clicked, this,
            &QEVContactDetailCell::modifyAliasButtonPressed);
    m_vNetImageView->setImage(QEVImages::named(QStringLiteral("VNetIcon")));
    m_vNetImageView->setCornerRadius(2);
    m_vNetImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_vNetImageView->hide();
    layoutSubviews();
}

void QEVContactDetailCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int height = contentView()->height();
    const int margin = int(QEVSettingCell::sideMargin(QEVWindow::screenSize().width()));
    // Four margins are kept: before the name, after it, after the mark and after the button. With
    // a width of 375 and a margin of 10 the name gets at most 281, and the button then ends at
    // 365. The clamp keeps a very narrow row from giving a negative width.
    const int room = std::max(0, contentView()->width() - 2 * margin - kMarkSide - kButtonSide
                                     - 2 * margin);
    const int titleWidth = std::min(room, m_titleLabel->sizeHint().width());
    m_titleLabel->setGeometry(margin, 0, titleWidth, height);
    // Left edge of whatever follows the name. The test below uses isHidden(), which reports the
    // mark's own flag, so a mark that is switched on counts even while the row itself is not on
    // screen yet.
    int next = margin + titleWidth + margin;
    m_vNetImageView->setGeometry(next, (height - kMarkSide) / 2, kMarkSide, kMarkSide);
    // The mark is laid out even while hidden; the button follows what shows.
    if (!m_vNetImageView->isHidden())
        next += kMarkSide + margin;
    m_modifyAliasButton->setGeometry(next, (height - kButtonSide) / 2, kButtonSide, kButtonSide);
}
