/*
 * Builds and lays out a family of table rows made of titles, values, pictures and controls. The
 * shared base sets colours, arrow, margin and label looks; each row class adds its own views as
 * children of the content view and places them by hand. A constructor ends by running
 * layoutSubviews once, and each override calls the base version first and then computes its frames
 * from the content view's current size. The margin follows the screen's width, most other widths
 * that of the content view. The two multi-line rows also have a static heightForCell that measures
 * the texts without needing a row.
 */
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVSettingAvatarTitleSelectCell.h"
#include "ui/QEVSettingIconTitleContentCell.h"
#include "ui/QEVSettingIconTitleSelectCell.h"
#include "ui/QEVSettingTextFieldCell.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVSettingTitleContentMultiSelectCell.h"
#include "ui/QEVSettingTitleContentSelectCell.h"
#include "ui/QEVSettingTitleContentVNetCell.h"
#include "ui/QEVSettingTitleOnlyCell.h"
#include "ui/QEVSettingTitleRedNotifySelectCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kGap = 10;
constexpr qreal kMultiVerticalInset = 14.5;
constexpr qreal kValueShare = 0.6;

qreal screenWidth() {
    // The screen and not the row is the measure here, so margins agree between rows whose content
    // views differ in width.
    return QEVWindow::screenSize().width();
}

QEVImageView* makePictureView(QWidget* parent) {
    // The picture fills its square and is cropped rather than distorted when its proportions
    // differ.
    auto* view = new QEVImageView(parent);
    view->setContentMode(QEVImageView::ContentMode::AspectFill);
    view->setCornerRadius(5);
    return view;
}

QRect frame(qreal x, qreal y, qreal w, qreal h) {
    // Widths and heights that come out negative in a very narrow row become 0 before the frame is
    // rounded to whole pixels, so callers can subtract freely.
    return QRectF(x, y, std::max<qreal>(0, w), std::max<qreal>(0, h)).toRect();
}

//! m, title, 10, value, trailing: the title a third of the row.
void placeTitleAndValue(QLabel* title, QLabel* value, qreal margin, qreal trailing, int w, int h) {
    // With w 375 and 16.875 for both margin and trailing, the title is 123.75 wide, the value
    // starts at 150.625 and has 207.5 left up to the trailing margin.
    const qreal titleWidth = 0.33 * w;
    title->setGeometry(frame(margin, 0, titleWidth, h));
    const qreal valueX = margin + titleWidth + kGap;
    value->setGeometry(frame(valueX, 0, w - trailing - valueX, h));
}

//! The wrapped height of a label's text within `width` (no text, no height).
qreal wrappedHeight(const QString& text, const QFont& font, qreal width) {
    // The width limits the lines while the height is left open, so the result is the full height
    // of the wrapped text.
    return qev_sizeWithFont(text, font, QSizeF(width, kQEVUnboundedTextWidth)).height();
}

} // namespace

QEVSettingCell::QEVSettingCell(bool arrow, const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent) {
    setBackgroundColor(Qt::white);
    // The arrow flag decides two things together: a row with an arrow also gets the default
    // selection style, one without it shows no selection.
    setAccessoryType(arrow ? Accessory::DisclosureIndicator : Accessory::None);
    setSelectionStyle(arrow ? SelectionStyle::Default : SelectionStyle::None);
}

qreal QEVSettingCell::margin() const {
    return sideMargin(screenWidth());
}

int QEVSettingCell::contentInset() const {
    // Insets are whole numbers: a screen 375 wide has a margin of 16.875 and an inset of 17.
    return int(std::lround(margin()));
}

void QEVSettingCell::layoutSubviews() {
    QEVTableViewCell::layoutSubviews();
    // A negative inset is left alone, so this never brings back a line that was turned off. The
    // comparison avoids setting the inset again when the margin has not moved.
    if (separatorInset() >= 0 && separatorInset() != contentInset())
        setSeparatorInset(contentInset());
}

QLabel* QEVSettingCell::makeTitleLabel() {
    // The content view owns the label. Rows can call this from their initializer lists because the
    // base class, and with it the content view, is complete by then.
    auto* label = new QLabel(contentView());
    label->setFont(QEVAppStyle::boldSystemFont(15));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* QEVSettingCell::makeContentLabel(bool multiLine) {
    auto* label = new QLabel(contentView());
    label->setFont(QEVAppStyle::systemFont(15));
    label->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); background: transparent;"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(multiLine);
    // QLabel would otherwise guess the format and could read a value that looks like markup as
    // rich text.
    if (!multiLine)
        label->setTextFormat(Qt::PlainText);
    return label;
}

qreal QEVSettingCellMath::multiRowHeight(qreal titleHeight, qreal contentHeight) {
    // The taller text decides: heights of 18 and 54 give 54 + 29 + 2 = 85. In a content view of 85
    // the labels then get 85 - 29 = 56, enough for the 54.
    return std::max(titleHeight, contentHeight) + 2 * kMultiVerticalInset + 2;
}

QEVSettingTitleOnlyCell::QEVSettingTitleOnlyCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVSettingCell(false, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel()) {
    // Runs in the constructor's body because the label has to exist. A virtual call made here
    // reaches this class's own version, not that of a class derived from it.
    layoutSubviews();
}

void QEVSettingTitleOnlyCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // The margin is kept on both sides: a content view 375 wide leaves 341.25 for the title.
    m_titleLabel->setGeometry(frame(margin(), 0, c->width() - 2 * margin(), c->height()));
}

QEVSettingTitleSelectCell::QEVSettingTitleSelectCell(const QString& reuseIdentifier,
                                                     QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel()) {
    layoutSubviews();
}

void QEVSettingTitleSelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // Just the left margin is taken off, so in this arrow row the title runs to the content view's
    // right edge.
    m_titleLabel->setGeometry(frame(margin(), 0, c->width() - margin(), c->height()));
}

QEVSettingTitleContentCell::QEVSettingTitleContentCell(const QString& reuseIdentifier,
                                                       QWidget* parent)
    : QEVSettingCell(false, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_contentLabel(makeContentLabel()) {
    layoutSubviews();
}

void QEVSettingTitleContentCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // The second margin keeps the value off the right edge, as there is no arrow beside it.
    placeTitleAndValue(m_titleLabel, m_contentLabel, margin(), margin(), c->width(), c->height());
}

QEVSettingTitleContentSelectCell::QEVSettingTitleContentSelectCell(const QString& reuseIdentifier,
                                                                   QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_contentLabel(makeContentLabel()) {
    layoutSubviews();
}

void QEVSettingTitleContentSelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // A trailing space of 0 lets the value end at the content view's right edge, unlike in the row
    // without an arrow.
    placeTitleAndValue(m_titleLabel, m_contentLabel, margin(), 0, c->width(), c->height());
}

QEVSettingIconTitleSelectCell::QEVSettingIconTitleSelectCell(const QString& reuseIdentifier,
                                                             QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_iconImageView(makePictureView(contentView())) {
    layoutSubviews();
}

void QEVSettingIconTitleSelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // The icon is centred in the height: in a row of 44 it starts at (44 - 30) / 2 = 7.
    m_iconImageView->setGeometry(frame(margin(), (c->height() - 30) / 2.0, 30, 30));
    // The space between icon and title equals the side margin, so at a margin of 16.875 the title
    // starts at 63.75.
    const qreal x = margin() + 30 + margin();
    m_titleLabel->setGeometry(frame(x, 0, c->width() - margin() - x, c->height()));
}

QEVSettingIconTitleContentCell::QEVSettingIconTitleContentCell(const QString& reuseIdentifier,
                                                               QWidget* parent)
    : QEVSettingCell(false, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_contentLabel(makeContentLabel())
    , m_iconImageView(makePictureView(contentView())) {
    layoutSubviews();
}

void QEVSettingIconTitleContentCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    const int h = c->height();
    m_iconImageView->setGeometry(frame(margin(), (h - 30) / 2.0, 30, 30));
    // Here the fixed gap of 10 separates icon and title, not the margin. With a margin of 16.875
    // and a width of 375 the title starts at 56.875, the value at 190.625, and 167.5 is left for
    // the value.
    const qreal titleX = margin() + 30 + kGap;
    const qreal titleWidth = 0.33 * c->width();
    m_titleLabel->setGeometry(frame(titleX, 0, titleWidth, h));
    const qreal valueX = titleX + titleWidth + kGap;
    m_contentLabel->setGeometry(frame(valueX, 0, c->width() - margin() - valueX, h));
}

QEVSettingAvatarTitleSelectCell::QEVSettingAvatarTitleSelectCell(const QString& reuseIdentifier,
                                                                 QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_avatarImageView(makePictureView(contentView())) {
    // The row takes its fixed height before the first layout, which centres the avatar by the
    // content view's height.
    resize(width(), int(heightForCell()));
    layoutSubviews();
}

void QEVSettingAvatarTitleSelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    m_avatarImageView->setGeometry(frame(margin(), (c->height() - 65) / 2.0, 65, 65));
    // With a margin of 16.875 the title starts at 98.75, and a margin stays free at its right end
    // as well.
    const qreal x = margin() + 65 + margin();
    m_titleLabel->setGeometry(frame(x, 0, c->width() - margin() - x, c->height()));
}

QEVSettingTitleAvatarSelectCell::QEVSettingTitleAvatarSelectCell(const QString& reuseIdentifier,
                                                                 QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_avatarImageView(makePictureView(contentView()))
    , m_avatarButton(new QPushButton(contentView())) {
    // The button is invisible and exists to catch clicks on the avatar; a push button accepts the
    // press, so it does not travel on to the row.
    m_avatarButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    connect(m_avatarButton, &QAbstractButton::clicked, this, [this]() { avatarTap(); });
    resize(width(), int(heightForCell()));
    layoutSubviews();
}

void QEVSettingTitleAvatarSelectCell::avatarTap() {
    // Without a block a tap on the avatar does nothing. The block receives the picture view
    // itself, so it can tell which picture was tapped.
    if (m_avatarTapBlock)
        m_avatarTapBlock(m_avatarImageView);
}

void QEVSettingTitleAvatarSelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // The avatar touches the content view's right edge, and picture and button share one frame so
    // that the clickable area matches what is seen. In a width of 340 it starts at 275, and the
    // title ends one margin before it.
    const QRect avatar = frame(c->width() - 65, (c->height() - 65) / 2.0, 65, 65);
    m_avatarImageView->setGeometry(avatar);
    m_avatarButton->setGeometry(avatar);
    m_titleLabel->setGeometry(frame(margin(), 0, avatar.x() - 2 * margin(), c->height()));
}

QEVSettingTitleSwitchCell::QEVSettingTitleSwitchCell(const QString& reuseIdentifier,
                                                     QWidget* parent)
    : QEVSettingCell(false, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_switch(new QEVSwitch(contentView())) {
    m_switch->setCheckable(true);
    layoutSubviews();
}

void QEVSettingTitleSwitchCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // The switch keeps its preferred size, and the title gets what is left. For a switch 51 wide
    // in 375 with a margin of 16.875, the switch starts at 307.125 and the title is 280.25 wide.
    const QSize s = m_switch->sizeHint();
    const qreal switchX = c->width() - margin() - s.width();
    m_switch->setGeometry(frame(switchX, (c->height() - s.height()) / 2.0, s.width(), s.height()));
    m_titleLabel->setGeometry(frame(margin(), 0, switchX - kGap - margin(), c->height()));
}

QEVSettingTextFieldCell::QEVSettingTextFieldCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVSettingCell(false, reuseIdentifier, parent)
    , m_textField(new QLineEdit(contentView())) {
    m_textField->setFont(QEVAppStyle::systemFont(14));
    m_textField->setClearButtonEnabled(true);
    m_textField->setFrame(false);
    m_textField->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    layoutSubviews();
}

void QEVSettingTextFieldCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    // The field is inset by the fixed gap, not by the family's margin: in 375 by 44 it becomes 355
    // by 30.
    m_textField->setGeometry(frame(kGap, 7, c->width() - 2 * kGap, c->height() - 14));
}

QEVSettingTitleContentMultiCell::QEVSettingTitleContentMultiCell(const QString& reuseIdentifier,
                                                                 QWidget* parent)
    : QEVSettingCell(false, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_contentLabel(makeContentLabel(true)) {
    // Both texts may take several lines, so they are aligned at the top and their first lines
    // start level.
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layoutSubviews();
}

qreal QEVSettingTitleContentMultiCell::heightForCell(const QString& title, const QString& content) {
    const qreal w = screenWidth();
    const qreal valueWidth = kValueShare * w;
    // The same split as in layoutSubviews: on a screen of 375 the value gets 225 and the title 375
    // - 33.75 - 10 - 225 = 106.25. Change both places together, or the text wraps at another width
    // than the one measured here.
    const qreal titleWidth = w - 2 * sideMargin(w) - kGap - valueWidth;
    return QEVSettingCellMath::multiRowHeight(
        wrappedHeight(title, QEVAppStyle::boldSystemFont(15), titleWidth),
        wrappedHeight(content, QEVAppStyle::systemFont(15), valueWidth));
}

void QEVSettingTitleContentMultiCell::prepareForReuse() {
    QEVSettingCell::prepareForReuse();
    // A recycled row gives up its old texts, so they cannot show up under its next use.
    m_titleLabel->setText(QString());
    m_contentLabel->setText(QString());
}

void QEVSettingTitleContentMultiCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    const qreal valueWidth = kValueShare * c->width();
    // The value is placed from the right: in 375 with a margin of 16.875 it starts at 133.125, and
    // the title fills the space up to 10 before it.
    const qreal valueX = c->width() - margin() - valueWidth;
    const qreal h = c->height() - 2 * kMultiVerticalInset;
    m_titleLabel->setGeometry(frame(margin(), kMultiVerticalInset, valueX - kGap - margin(), h));
    m_contentLabel->setGeometry(frame(valueX, kMultiVerticalInset, valueWidth, h));
}

QEVSettingTitleContentMultiSelectCell::QEVSettingTitleContentMultiSelectCell(
    const QString& reuseIdentifier, QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_contentLabel(makeContentLabel(true)) {
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layoutSubviews();
}

qreal QEVSettingTitleContentMultiSelectCell::heightForCell(const QString& title,
                                                           const QString& content) {
    const QFont titleFont = QEVAppStyle::boldSystemFont(15);
    const qreal titleHeight =
        title.isEmpty() ? 0 : QEVTextMeasurer::instance().lineHeight(titleFont);
    return QEVSettingCellMath::multiRowHeight(
        std::ceil(titleHeight),
        wrappedHeight(content, QEVAppStyle::systemFont(15), kValueShare * screenWidth()));
}

void QEVSettingTitleContentMultiSelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    const qreal valueWidth = kValueShare * c->width();
    // No margin is taken off on the right, so the value ends at the content view's edge; the title
    // gets the other 0.4 of the width less margin and gap.
    const qreal valueX = c->width() - valueWidth;
    const qreal h = c->height() - 2 * kMultiVerticalInset;
    m_titleLabel->setGeometry(frame(margin(), kMultiVerticalInset, valueX - kGap - margin(), h));
    m_contentLabel->setGeometry(frame(valueX, kMultiVerticalInset, valueWidth, h));
}

QEVSettingTitleContentVNetCell::QEVSettingTitleContentVNetCell(const QString& reuseIdentifier,
                                                               QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_contentLabel(makeContentLabel())
    , m_vNetImageView(new QEVImageView(contentView())) {
    m_vNetImageView->setImage(QEVImages::named(QStringLiteral("VNetIcon")));
    m_vNetImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_vNetImageView->setCornerRadius(2);
    // The mark stays hidden, and the value keeps the full right edge, until setIsShowVNet asks for
    // it.
    m_vNetImageView->hide();
    layoutSubviews();
}

void QEVSettingTitleContentVNetCell::setIsShowVNet(bool show) {
    m_vNetImageView->setVisible(show);
    // Once shown, the value keeps clear of the mark's place for the life of the row.
    if (show)
        m_vNetPlaced = true;
    // Called last because the layout reads m_vNetPlaced to decide where the value ends.
    layoutSubviews();
}

void QEVSettingTitleContentVNetCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    const int h = c->height();
    // A third of the screen, not of the content view: on a screen of 375 the value is 125 wide
    // wherever its right end lies.
    const qreal valueWidth = screenWidth() / 3;
    m_titleLabel->setGeometry(frame(margin(), 0, 50, h));
    // The mark is 24 wide at the right edge. In a content view 340 wide the value ends at 306 once
    // the mark has been shown, before that at 340.
    const qreal valueRight = m_vNetPlaced ? c->width() - 24 - kGap : c->width();
    m_contentLabel->setGeometry(frame(valueRight - valueWidth, 0, valueWidth, h));
    m_vNetImageView->setGeometry(frame(c->width() - 24, (h - 24) / 2.0, 24, 24));
}

QEVSettingTitleRedNotifySelectCell::QEVSettingTitleRedNotifySelectCell(
    const QString& reuseIdentifier, QWidget* parent)
    : QEVSettingCell(true, reuseIdentifier, parent)
    , m_titleLabel(makeTitleLabel())
    , m_badgeView(new QEVBadgeView(contentView()))
    , m_notifyRedView(new QEVRedPointView(contentView())) {
    layoutSubviews();
}

void QEVSettingTitleRedNotifySelectCell::layoutSubviews() {
    QEVSettingCell::layoutSubviews();
    const QWidget* c = contentView();
    const int h = c->height();
    // The title is as wide as its text so that the red point can follow directly. The width
    // belongs to the text at the time of this call, so a new text moves the point at the next
    // layout.
    const qreal titleWidth =
        std::ceil(qev_sizeWithFont(m_titleLabel->text(), m_titleLabel->font()).width());
    m_titleLabel->setGeometry(frame(margin(), 0, titleWidth, h));
    const QSize point = m_notifyRedView->sizeHint();
    // The point is centred in a slot 20 wide that starts 10 after the title: a point 8 wide sits 6
    // into the slot.
    m_notifyRedView->setGeometry(frame(margin() + titleWidth + kGap + (20 - point.width()) / 2.0,
                                       (h - point.height()) / 2.0, point.width(), point.height()));
    // The badge is placed from the right by its present size hint, so a wider badge grows to the
    // left and its right edge stays at the margin.
    const QSize badge = m_badgeView->sizeHint();
    m_badgeView->setGeometry(frame(c->width() - margin() - badge.width(),
                                   (h - badge.height()) / 2.0, badge.width(), badge.height()));
}
