/*
 * Draws the rows of the administrator picker: a class row with a fold arrow, a name and a check,
 * and below it one sub-row per person while the class is unfolded. A tap on a person leaves
 * through the class row as an index, and a tap on the check leaves as the new state. The fold has
 * to be set before the people, because sub-rows are built only on an unfolded row. The height
 * calculation and the layout share the same two row heights, so they must change together.
 */
#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactUser.h"
#include "foundation/Utils.h"
#include "screens/master/QEVMasterContactSubView.h"
#include "screens/master/QEVMasterMutiContactCell.h"
#include "screens/master/QEVMasterReceiverSelection.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QPainter>
#include <QTransform>

namespace {

const QColor kLineColor(217, 217, 217);

QLabel* boldLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(QEVAppStyle::boldSystemFont(15));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Two pictures stand for three states: a class with only some people chosen gets the same mark as
// one with none.
QPixmap markImage(bool chosen)
{
    return QEVImages::named(chosen ? QStringLiteral("ContactSelected")
                                   : QStringLiteral("ContactUnselected"));
}

} // namespace

// Person sub-row -------------------------------------------------------------------------------

QEVMasterContactSubView::QEVMasterContactSubView(QWidget* parent)
    : QWidget(parent)
{
    // The button is made first so that the name and the mark stack above it. Both let mouse events
    // through, so a tap on either still presses the button.
    m_selectButton = new QEVButton(this);
    m_selectButton->setBackgroundImage(QPixmap::fromImage(Utils::imageWithColor(kLineColor)),
                                       QEVButton::State::Highlighted);
    m_nameLabel = boldLabel(this);
    m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_checkImageView = new QEVImageView(this);
    m_checkImageView->setContentMode(QEVImageView::ContentMode::AspectFit);
    m_checkImageView->setImage(markImage(false));
    m_checkImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QEVMasterContactSubView::setIsChecked(bool checked)
{
    m_checkImageView->setImage(markImage(checked));
}

void QEVMasterContactSubView::resizeEvent(QResizeEvent*)
{
    m_selectButton->setGeometry(rect());
    // The mark is placed before the name because the name's width is taken from it. At 320 by 44
    // the mark sits at x 284, y 9, and the name runs from 55 for 221 pixels, ending 8 before the
    // mark.
    m_checkImageView->setGeometry(width() - 10 - 26, (height() - 26) / 2, 26, 26);
    m_nameLabel->setGeometry(55, 0, m_checkImageView->x() - 8 - 55, height());
}

void QEVMasterContactSubView::paintEvent(QPaintEvent*)
{
    // The line along the top lies over the button.
    QPainter painter(this);
    painter.fillRect(QRectF(55, 0, width() - 55, 0.33), kLineColor);
}

// Class row ------------------------------------------------------------------------------------

QEVMasterMutiContactCell::QEVMasterMutiContactCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::None);
    m_expandImageView = new QEVImageView(contentView());
    m_expandImageView->setContentMode(QEVImageView::ContentMode::AspectFit);
    m_nameLabel = boldLabel(contentView());
    m_checkedButton = new QEVButton(contentView());
    m_checkedButton->setBackgroundImage(markImage(false));
    connect(m_checkedButton, &QEVButton::clicked, this, [this] {
        // The cell shows the toggled state itself before it reports it, so the listener receives
        // the state already on screen.
        const quint64 state = QEVMasterReceiverSelection::toggledState(m_cellState);
        setCellState(state);
        if (checkedButtonPressedCompletion)
            checkedButtonPressedCompletion(state);
    });
    setIsExpand(false);
}

qreal QEVMasterMutiContactCell::heightForCellWithContact(const QEVMasterContactClass& cls)
{
    if (!cls.isExpand)
        return kRowHeight;
    // A class without a list counts as empty. Three people give 55 + 3 * 44 = 187.
    return kRowHeight + QEVMasterContactSubView::kHeight * cls.contacts.value_or(QList<QEVMasterContactUserPtr>{}).size();
}

void QEVMasterMutiContactCell::setIsExpand(bool expand)
{
    m_isExpand = expand;
    const QPixmap arrow = QEVImages::named(QStringLiteral("ContactCellUnfold"));
    // One picture serves both folds: unfolded, it is turned a quarter clockwise.
    m_expandImageView->setImage(expand ? arrow.transformed(QTransform().rotate(90)) : arrow);
}

void QEVMasterMutiContactCell::setCellState(quint64 state)
{
    m_cellState = state;
    m_checkedButton->setBackgroundImage(markImage(state == RecipientSelectionState::All));
}

void QEVMasterMutiContactCell::setSubContacts(const QList<QEVMasterContactUserPtr>& users)
{
    // The flag tells a row that was never filled from one filled with an empty list. The sub-rows
    // are kept when the same user objects come again in the same order.
    if (!m_isExpand || (m_hasSubContacts && users == m_subContacts))
        return;
    m_subContacts = users;
    m_hasSubContacts = true;
    qDeleteAll(m_subViews);
    m_subViews.clear();
    for (int k = 0; k < users.size(); ++k) {
        auto* sub = new QEVMasterContactSubView(contentView());
        sub->setIsChecked(users.at(k)->isChecked);
        sub->nameLabel()->setText(users.at(k)->userName);
        // The index is captured by value, so each button reports its person's position in the list
        // given here.
        connect(sub->selectButton(), &QEVButton::clicked, this, [this, k] {
            if (selectedSubCellCompletion)
                selectedSubCellCompletion(k);
        });
        // Qt keeps a child hidden when it is added to a parent that is already visible, so it has
        // to be shown explicitly.
        sub->show();
        m_subViews << sub;
    }
    layoutSubviews();
}

// Only the name and the pictures are emptied. The fold, the check state and the sub-rows stay, so
// setIsExpand and setCellState must run again to bring the arrow and the mark back.
void QEVMasterMutiContactCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    m_nameLabel->clear();
    m_expandImageView->setImage(QPixmap());
    m_checkedButton->setBackgroundImage(QPixmap());
}

void QEVMasterMutiContactCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_expandImageView->setGeometry(10, (kRowHeight - 15) / 2, 15, 15);
    m_checkedButton->setGeometry(w - 10 - 26, (kRowHeight - 26) / 2, 26, 26);
    m_nameLabel->setGeometry(35, 0, m_checkedButton->x() - 10 - 35, kRowHeight);
    // Sub-rows stack under the class row without gaps: the second one starts at 55 + 44 = 99.
    for (int k = 0; k < m_subViews.size(); ++k)
        m_subViews.at(k)->setGeometry(0, kRowHeight + QEVMasterContactSubView::kHeight * k, w,
                                      QEVMasterContactSubView::kHeight);
}
