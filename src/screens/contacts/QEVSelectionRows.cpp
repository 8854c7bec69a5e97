// The selection views of the pickers: the contact row and the group row with a check mark, and
// the section header with its three-state check button.
#include "screens/contacts/QEVContactGroupSelectCell.h"
#include "screens/contacts/QEVContactTitleSignSelectCell.h"
#include "screens/contacts/QEVMasterContactHeaderView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSignView.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWindow.h"

namespace {

// Draws the check marks of two kinds of row and of a section header, and keeps the checked state
// beside each mark. The rows are passive: their owner sets the state through setIsChecked(), and
// they report no taps themselves. The header is active: its check button moves its own state on
// and passes the new one to a completion, while a tap elsewhere on it runs a separate block. Reuse
// empties the rows, so their owner must fill them and set the mark again each time.
constexpr int kCheckSide = 22;
constexpr int kAvatarSide = 35;

// The one source of the mark's picture, so the rows and the header look alike.
QPixmap markImage(bool checked)
{
    return QEVImages::named(checked ? QStringLiteral("ContactSelected")
                                    : QStringLiteral("ContactUnselected"));
}

QEVImageView* makeCheck(QWidget* parent)
{
    auto* check = new QEVImageView(parent);
    check->setContentMode(QEVImageView::ContentMode::AspectFit);
    return check;
}

QLabel* makeName(QWidget* parent)
{
    return new QEVTailLabel(parent, QEVAppStyle::boldSystemFont(15), Qt::black);
}

} // namespace

// ---- Contact row

QEVContactTitleSignSelectCell::QEVContactTitleSignSelectCell(const QString& reuseIdentifier,
                                                             QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_checkImageView(makeCheck(contentView()))
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_nameLabel(makeName(contentView()))
    , m_signView(QEVSignView::autoLayoutSignView(contentView()))
{
    setBackgroundColor(Qt::white);
    m_avatarImageView->setCornerRadius(2);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    // The tag's width follows its text; its right edge stays put.
    connect(m_signView, &QEVSignView::textChanged, this, [this]() { layoutSubviews(); });
    layoutSubviews();
}

// The constructor sets no picture, so a row shows no mark until this has been called once, even
// for false.
void QEVContactTitleSignSelectCell::setIsChecked(bool checked)
{
    m_isChecked = checked;
    m_checkImageView->setImage(markImage(checked));
}

void QEVContactTitleSignSelectCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    // Cancelled before the picture is cleared; a load still running for the old contact could
    // otherwise fill the row after it has been given to another.
    QEVImageLoader::shared()->cancel(m_avatarImageView);
    m_nameLabel->clear();
    m_avatarImageView->setImage(QPixmap());
    m_signView->setText(QString());
    // The mark is emptied, not set to the unchecked picture. Calling setIsChecked() brings it
    // back.
    m_checkImageView->setImage(QPixmap());
    m_isChecked = false;
}

// The running x adds each width and a gap of 10: check at 10, avatar at 10 + 22 + 10 = 42, name at
// 42 + 35 + 10 = 87. The tag is placed from the right edge instead, so its width doesn't move the
// others.
void QEVContactTitleSignSelectCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int h = contentView()->height();
    int x = 10;
    m_checkImageView->setGeometry(x, (h - kCheckSide) / 2, kCheckSide, kCheckSide);
    x += kCheckSide + 10;
    m_avatarImageView->setGeometry(x, (h - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
    x += kAvatarSide + 10;
    // A fixed third of the screen, whatever the name's length.
    m_nameLabel->setGeometry(x, 0, QEVWindow::screenSize().width() / 3, h);
    const QSize sign = m_signView->sizeHint();
    const int signWidth = std::min(sign.width(), contentView()->width());
    m_signView->setGeometry(contentView()->width() - 10 - signWidth, (h - sign.height()) / 2,
                            signWidth, sign.height());
}

// ---- Group row

QEVContactGroupSelectCell::QEVContactGroupSelectCell(const QString& reuseIdentifier,
                                                     QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_checkImageView(makeCheck(contentView()))
    , m_nameLabel(makeName(contentView()))
{
    setBackgroundColor(Qt::white);
    // Called in a constructor, the virtual method resolves to this class's version, so the
    // children get places before the first outside layout.
    layoutSubviews();
}

void QEVContactGroupSelectCell::setIsChecked(bool checked)
{
    m_isChecked = checked;
    m_checkImageView->setImage(markImage(checked));
}

// No image load to cancel here, since the group row has no avatar; the mark and its flag are
// cleared together so that they agree.
void QEVContactGroupSelectCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    m_nameLabel->clear();
    m_checkImageView->setImage(QPixmap());
    m_isChecked = false;
}

// The check sits at 30, further in than the contact row's 10, and the name starts at 30 + 22 + 10
// = 62. In a content 320 wide the name gets 320 - 10 - 62 = 248.
void QEVContactGroupSelectCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int h = contentView()->height();
    m_checkImageView->setGeometry(30, (h - kCheckSide) / 2, kCheckSide, kCheckSide);
    const int nameLeft = 30 + kCheckSide + 10;
    // A content narrower than 72 would give a negative width, so it stops at 0.
    m_nameLabel->setGeometry(nameLeft, 0, std::max(0, contentView()->width() - 10 - nameLeft), h);
}

// ---- Checked section header

QEVMasterContactHeaderView::QEVMasterContactHeaderView(const QString& reuseIdentifier,
                                                       QWidget* parent)
    : QEVTableViewHeaderFooterView(reuseIdentifier, parent)
    , m_background(new QEVButton(contentView()))
    , m_avatarView(new QEVImageView(contentView()))
    , m_titleLabel(new QEVTailLabel(contentView(), QEVAppStyle::boldSystemFont(14),
                                    QColor(85, 85, 85)))
    , m_checkedButton(new QEVButton(contentView()))
{
    const QPixmap background = QEVImages::named(QStringLiteral("TableViewSectionTitleBg"));
    // The same picture serves both states, so the header doesn't change its look while pressed.
    m_background->setBackgroundImage(background, QEVButton::State::Normal);
    m_background->setBackgroundImage(background, QEVButton::State::Highlighted);
    connect(m_background, &QEVButton::clicked, this, &QEVMasterContactHeaderView::tapSelf);
    m_avatarView->setImage(QEVImages::named(QStringLiteral("QEVSendToPerson")));
    // Icon and title lie over the background button: their taps are the header's.
    m_avatarView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setTextShadow(Qt::white, QPointF(0.5, 0.5));
    m_checkedButton->setBackgroundImage(markImage(false));
    connect(m_checkedButton, &QEVButton::clicked, this,
            &QEVMasterContactHeaderView::checkedButtonPress);
    layoutFrames();
}

QLabel* QEVMasterContactHeaderView::titleLabel() const
{
    return m_titleLabel;
}

// Must run before the table is asked for a header under this identifier, as the table builds the
// views through this factory.
void QEVMasterContactHeaderView::registerIn(QEVTableView* table)
{
    table->registerHeaderFooterClass(QString::fromLatin1(kReuseIdentifier), [](const QString& id) {
        return new QEVMasterContactHeaderView(id);
    });
}

QString QEVMasterContactHeaderView::title() const
{
    return m_titleLabel->text();
}

void QEVMasterContactHeaderView::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

// Shows the checked picture for All alone; None and Some look the same and differ only in the
// stored value. The completion isn't called, so the owner can set the state without setting off
// its own handler.
void QEVMasterContactHeaderView::setHeaderViewState(quint64 state)
{
    m_headerViewState = state;
    m_checkedButton->setBackgroundImage(markImage(state == All));
}

// Clears the title only. The state and its picture stay from the last use, so the owner sets them
// again for each section.
void QEVMasterContactHeaderView::prepareForReuse()
{
    m_titleLabel->clear();
}

void QEVMasterContactHeaderView::tapSelf()
{
    if (m_tapBlock)
        m_tapBlock();
}

void QEVMasterContactHeaderView::checkedButtonPress()
{
    // None and Some both lead to All, and All leads to None: a partly checked section is filled by
    // the first tap and emptied by the second.
    const quint64 next = (m_headerViewState == None || m_headerViewState == Some) ? All : None;
    // The state changes before the completion runs, so the owner's code sees the new value and can
    // still overrule it with setHeaderViewState().
    setHeaderViewState(next);
    if (m_checkedButtonCompletion)
        m_checkedButtonCompletion(next);
}

void QEVMasterContactHeaderView::resizeEvent(QResizeEvent* event)
{
    QEVTableViewHeaderFooterView::resizeEvent(event);
    layoutFrames();
}

// On a screen 320 wide the background ends at 280 and the check takes 284 to 310, so a tap on the
// check doesn't reach the background. The frames ignore the header's own width.
void QEVMasterContactHeaderView::layoutFrames()
{
    // Fixed frames of the screen's width, bottom to top: background, icon, title, check.
    const int w = QEVWindow::screenSize().width();
    m_background->setGeometry(0, 0, w - 40, 40);
    m_avatarView->setGeometry(10, 5, 30, 30);
    m_titleLabel->setGeometry(60, 0, w - 25, 40);
    m_checkedButton->setGeometry(w - 36, 5, 26, 26);
    // The title's frame runs on under the check, which therefore has to lie on top.
    m_checkedButton->raise();
}
