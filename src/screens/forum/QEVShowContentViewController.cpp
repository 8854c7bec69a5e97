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
    , m_text(text)
{
    setTitle(QStringLiteral("全文"));
    appendPage();
}

QEVShowContentViewController::~QEVShowContentViewController() = default;

std::pair<qsizetype, qsizetype> QEVShowContentViewController::pieceBounds(const QString& text,
                                                                         qsizetype start)
{
    const qsizetype limit = start + kPieceLength;
    if (limit >= text.size())
        return {text.size(), text.size()};
    const qsizetype half = start + kPieceLength / 2;
    for (qsizetype i = limit; i > half; --i) {
        if (text.at(i) == QLatin1Char('\n'))
            return {i, i + 1};
    }
    for (qsizetype i = limit; i > half; --i) {
        if (text.at(i - 1).isSpace())
            return {i, i};
    }
    const qsizetype end = Utils::characterBoundaryAtOrBefore(text, limit);
    return end > start ? std::pair{end, end} : std::pair{limit, limit};
}

QEVContentLabel* QEVShowContentViewController::makeLabel(const QString& piece, int top)
{
    // Held by the screen until its row takes it.
    const qreal width = QEVWindow::kWidth - 2 * kInset;
    auto* content = new QEVContentLabel(QRect(kInset, top, int(width), 0), this);
    content->hide();
    content->label()->setFont(QEVAppStyle::systemFont(15));
    content->setTextColor(QColor(53, 53, 53));
    content->setNumberOfLines(0);
    connect(content, &QEVContentLabel::didLongPressLabel, this,
            &QEVShowContentViewController::didLongPressLabel);
    connect(content, &QEVContentLabel::didSelectLinkWithURL, this,
            [this](QEVContentLabel*, const QString& link) { didSelectLink(link); });
    // The text first, so that its links are marked up, then measured whole.
    content->setText(piece);
    const QEVTextBlockSize measured =
        content->getSize(QSizeF(width, std::numeric_limits<double>::max()));
    content->setGeometry(kInset, top, int(width), int(std::ceil(measured.size.height())));
    return content;
}

void QEVShowContentViewController::appendPage()
{
    for (int i = 0; i < kPiecesPerPage && (m_labels.isEmpty() || m_nextPiece < m_text.size());
         ++i) {
        const auto [end, next] = pieceBounds(m_text, m_nextPiece);
        // The first row keeps the inset above the text; later pieces follow at the row's top.
        m_labels.append(
            makeLabel(m_text.mid(m_nextPiece, end - m_nextPiece), m_labels.isEmpty() ? kInset : 0));
        m_nextPiece = next;
    }
}

QEVContentLabel* QEVShowContentViewController::label()
{
    return m_labels.value(0);
}

QEVContentLabel* QEVShowContentViewController::pieceLabel(int index) const
{
    return m_labels.value(index);
}

qreal QEVShowContentViewController::rowHeight() const
{
    return heightOfRow(0);
}

qreal QEVShowContentViewController::heightOfRow(int row) const
{
    const QEVContentLabel* content = m_labels.value(row);
    if (!content)
        return 2 * kInset;
    // Pieces follow each other a line's spacing apart, as the lines of one text do.
    const bool last = row + 1 == m_labels.size() && m_nextPiece >= m_text.size();
    return content->y() + content->height()
        + (last ? kInset : QEVContentLabel::kDefaultLineSpacing);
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
    if (m_nextPiece < m_text.size())
        useLoadMore();
}

void QEVShowContentViewController::didStartLoadMore()
{
    appendPage();
    table()->reloadData();
    if (m_nextPiece < m_text.size())
        endLoadMore();
    else
        loadMoreCompleted();
}

int QEVShowContentViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_labels.size());
}

QEVTableViewCell* QEVShowContentViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                      const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell();
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    QEVContentLabel* content = m_labels.value(indexPath.row);
    if (!content)
        return cell;
    const QRect frame = content->geometry();
    content->setParent(cell->contentView());
    content->setGeometry(frame);
    content->show();
    return cell;
}

qreal QEVShowContentViewController::heightForRowAtIndexPath(QEVTableView*,
                                                            const QEVIndexPath& indexPath)
{
    return heightOfRow(indexPath.row);
}

void QEVShowContentViewController::didLongPressLabel(QEVContentLabel* label)
{
    setFocus();
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    QPointer<QEVShowContentViewController> self = this;
    menu->setMenuItems({{QStringLiteral("复制"), [self] {
                             if (self)
                                 self->copyText();
                         }}});
    menu->setTargetRect(QRectF(label->mapTo(this, QPoint(0, 0)), label->size()), this);
    menu->setMenuVisible(true, true);
}

void QEVShowContentViewController::copyText()
{
    QGuiApplication::clipboard()->setText(m_text);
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
