#include "screens/forum/QEVShowContentViewController.h"

#include "foundation/Utils.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>
#include <limits>

namespace {

constexpr int kInset = 10;

} // namespace

QEVShowContentViewController::QEVShowContentViewController(const QString& text, QWidget* parent)
    : QEVTableViewController(parent)
{
    QEVContentLabel* content = label();
    content->setText(text);
    setTitle(QStringLiteral("全文"));
    const qreal width = QEVWindow::kWidth - 2 * kInset;
    const QEVTextBlockSize measured =
        content->getSize(QSizeF(width, std::numeric_limits<double>::max()));
    content->setGeometry(kInset, kInset, int(width), int(std::ceil(measured.size.height())));
}

QEVShowContentViewController::~QEVShowContentViewController() = default;

QEVContentLabel* QEVShowContentViewController::label()
{
    if (!m_label) {
        // Held by the screen until its row takes it.
        m_label = new QEVContentLabel(QRect(kInset, kInset, QEVWindow::kWidth - 2 * kInset, 0),
                                      this);
        m_label->hide();
        m_label->label()->setFont(QEVAppStyle::systemFont(15));
        m_label->setTextColor(QColor(53, 53, 53));
        m_label->setNumberOfLines(0);
        connect(m_label, &QEVContentLabel::didLongPressLabel, this,
                &QEVShowContentViewController::didLongPressLabel);
        connect(m_label, &QEVContentLabel::didSelectLinkWithURL, this,
                [this](QEVContentLabel*, const QString& link) { didSelectLink(link); });
    }
    return m_label;
}

qreal QEVShowContentViewController::rowHeight() const
{
    return (m_label ? m_label->height() : 0) + 2 * kInset;
}

QEVTableView* QEVShowContentViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(QEVTableView::kDefaultRowHeight);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->show();
    }
    return m_table;
}

void QEVShowContentViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVShowContentViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table();
}

QEVTableViewCell* QEVShowContentViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                      const QEVIndexPath&)
{
    auto* cell = new QEVTableViewCell();
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    QEVContentLabel* content = label();
    const QRect frame = content->geometry();
    content->setParent(cell->contentView());
    content->setGeometry(frame);
    content->show();
    return cell;
}

qreal QEVShowContentViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return rowHeight();
}

void QEVShowContentViewController::didLongPressLabel()
{
    setFocus();
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    QPointer<QEVShowContentViewController> self = this;
    menu->setMenuItems({{QStringLiteral("复制"), [self] {
                             if (self)
                                 self->copyText();
                         }}});
    menu->setTargetRect(QRectF(m_label->mapTo(this, QPoint(0, 0)), m_label->size()), this);
    menu->setMenuVisible(true, true);
}

void QEVShowContentViewController::copyText()
{
    QGuiApplication::clipboard()->setText(label()->text());
}

void QEVShowContentViewController::didSelectLink(const QString& link)
{
    const QEVLinkTarget target = Utils::linkTargetFromText(link);
    switch (target.kind) {
    case QEVLinkTarget::Kind::Url: {
        auto* browser = new QEVWebViewController(target.value);
        browser->setShowActionButton(true);
        pushWithBottomBarHidden(browser);
        break;
    }
    case QEVLinkTarget::Kind::Tel:
        m_tempPhone = target.value;
        QEVTopicActionsController::showCallSheet(this, m_tempPhone);
        break;
    default:
        break;
    }
}
