/*
 * Shows one text as a table of rows, each holding one piece of it. The constructor cuts the first
 * page of pieces and each load-more cuts another, moving m_nextPiece on until it reaches the end
 * of the text. m_pieces and m_labels run in parallel by row: a piece keeps its text and measured
 * height, while its label belongs to the cell that shows it and is built again once that cell is
 * gone. Height queries compare the table's width with the width last measured and measure the
 * pieces again when it differs. A tapped link opens a browser page or a call sheet, and a long
 * press offers to copy the text.
 */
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
    , m_textWidth(QEVWindow::screenSize().width() - 2 * kInset)
{
    setTitle(QStringLiteral("全文"));
    appendPage();
}

QEVShowContentViewController::~QEVShowContentViewController() = default;

// For a start of 0 in a text of 12000, the limit is 5000. A line break at 4990 gives {4990, 4991},
// so the break is in neither piece; with no break, a blank at 4990 gives {4991, 4991} and stays at
// the end of its piece. Both searches stop above the half mark, 2500 here, so that a break near
// the start doesn't make a tiny piece.
std::pair<qsizetype, qsizetype> QEVShowContentViewController::pieceBounds(const QString& text,
                                                                         qsizetype start)
{
    const qsizetype limit = start + kPieceLength;
    // The rest fits in one piece, and the next start at the text's end stops appendPage. Below
    // this line limit is a valid index, so at(limit) can be read.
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
    // With neither break nor blank in the second half, the cut backs off to a character boundary.
    // If that boundary is not beyond start, the cut falls at limit, since an empty piece would
    // leave m_nextPiece where it was.
    const qsizetype end = Utils::characterBoundaryAtOrBefore(text, limit);
    return end > start ? std::pair{end, end} : std::pair{limit, limit};
}

QEVContentLabel* QEVShowContentViewController::makeLabel(const Piece& piece)
{
    // Held by the screen until its row takes it.
    auto* content = new QEVContentLabel(QRect(kInset, piece.top, m_textWidth, piece.height), this);
    // Without this the label would appear on the screen itself, along with its parent, before a
    // cell has taken it.
    content->hide();
    content->label()->setFont(QEVAppStyle::systemFont(15));
    content->setTextColor(QColor(53, 53, 53));
    content->setNumberOfLines(0);
    connect(content, &QEVContentLabel::didLongPressLabel, this,
            &QEVShowContentViewController::didLongPressLabel);
    connect(content, &QEVContentLabel::didSelectLinkWithURL, this,
            [this](QEVContentLabel*, const QString& link) { didSelectLink(link); });
    content->setText(piece.text);
    return content;
}

void QEVShowContentViewController::appendPage()
{
    // The isEmpty test lets an empty text through once, so that the table still gets one row.
    for (int i = 0; i < kPiecesPerPage && (m_pieces.isEmpty() || m_nextPiece < m_text.size());
         ++i) {
        const auto [end, next] = pieceBounds(m_text, m_nextPiece);
        Piece piece;
        piece.text = m_text.mid(m_nextPiece, end - m_nextPiece);
        // The first row keeps the inset above the text; later pieces follow at the row's top.
        piece.top = m_pieces.isEmpty() ? kInset : 0;
        // Made with its text, so that its links are marked up, then measured whole.
        QEVContentLabel* content = makeLabel(piece);
        measure(piece, content);
        m_pieces.append(piece);
        m_labels.append(content);
        m_nextPiece = next;
    }
}

void QEVShowContentViewController::measure(Piece& piece, QEVContentLabel* content) const
{
    // The height offered is unbounded, so the label reports what the whole piece needs. Rounding
    // up, 120.4 to 121, keeps the last line from being clipped.
    piece.height = int(std::ceil(
        content->getSize(QSizeF(m_textWidth, std::numeric_limits<double>::max())).size.height()));
    content->setGeometry(kInset, piece.top, m_textWidth, piece.height);
}

void QEVShowContentViewController::measurePieces(int tableWidth)
{
    // A table 375 wide leaves 355 for the text. The test below makes this cheap to call for each
    // row's height, as only a new, positive width measures anything.
    const int width = tableWidth - 2 * kInset;
    if (width <= 0 || width == m_textWidth)
        return;
    m_textWidth = width;
    for (int i = 0; i < m_pieces.size(); ++i) {
        QEVContentLabel* content = m_labels.value(i);
        // A height can only be had from a label, so one that went with its cell is made again and
        // waits, hidden, for its row.
        if (!content)
            m_labels[i] = content = makeLabel(m_pieces.at(i));
        measure(m_pieces[i], content);
    }
}

QEVContentLabel* QEVShowContentViewController::label()
{
    return m_labels.value(0);
}

// Null for an index out of range and for a row whose label went with its cell.
QEVContentLabel* QEVShowContentViewController::pieceLabel(int index) const
{
    return m_labels.value(index);
}

qreal QEVShowContentViewController::rowHeight() const
{
    return heightOfRow(0);
}

// A one-piece text measured at 100 gives 10 + 100 + 10 = 120. The lower inset is added only once
// the whole text is cut; until then the last row ends with line spacing, so that the next piece
// joins on evenly.
qreal QEVShowContentViewController::heightOfRow(int row) const
{
    if (row < 0 || row >= m_pieces.size())
        return 2 * kInset;
    const Piece& piece = m_pieces.at(row);
    // Pieces follow each other a line's spacing apart, as the lines of one text do.
    const bool last = row + 1 == m_pieces.size() && m_nextPiece >= m_text.size();
    return piece.top + piece.height + (last ? kInset : QEVContentLabel::kDefaultLineSpacing);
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
    // The constructor has already cut the first page, so loading is turned on only if text is left
    // over.
    if (m_nextPiece < m_text.size())
        useLoadMore();
}

// The pieces are cut within this call, so the load also ends here: the table learns of the new
// rows first, then loading is either made ready for another round or closed for good.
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
    return int(m_pieces.size());
}

QEVTableViewCell* QEVShowContentViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                      const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell();
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    if (indexPath.row < 0 || indexPath.row >= m_pieces.size())
        return cell;
    QEVContentLabel* content = m_labels.value(indexPath.row);
    if (!content) // its row left the view, and its cell went with the label
        m_labels[indexPath.row] = content = makeLabel(m_pieces.at(indexPath.row));
    // setParent moves a widget to the origin and hides it, hence the saved frame and the show().
    // The cell now owns the label, and deleting the cell empties its entry in m_labels.
    const QRect frame = content->geometry();
    content->setParent(cell->contentView());
    content->setGeometry(frame);
    content->show();
    return cell;
}

qreal QEVShowContentViewController::heightForRowAtIndexPath(QEVTableView* tableView,
                                                            const QEVIndexPath& indexPath)
{
    // The text wraps at the table's width, measured again when it changes.
    measurePieces(tableView->width());
    return heightOfRow(indexPath.row);
}

void QEVShowContentViewController::didLongPressLabel(QEVContentLabel* label)
{
    setFocus();
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    // The menu is shared and can outlast this screen, so its action goes through a guarded
    // pointer.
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
    // A link that is neither an address nor a number does nothing.
    default:
        break;
    }
}
