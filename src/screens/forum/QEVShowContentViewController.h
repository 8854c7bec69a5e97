#pragma once

#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

#include <utility>

class QEVContentLabel;

//! "全文": the whole text of a topic that a list shows folded, or of a message longer than its
//! row draws. Web addresses open in the browser, a number offers a call, and a long press offers
//! to copy the text as typed. A text of up to kPieceLength characters is one row; a longer one is
//! shown in rows of pieces, kPiecesPerPage more each time the reader nears the end, so that no
//! text holds up the screen however long it is.
class QEVShowContentViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr qsizetype kPieceLength = 5000;
    static constexpr int kPiecesPerPage = 8;

    explicit QEVShowContentViewController(const QString& text, QWidget* parent = nullptr);
    ~QEVShowContentViewController() override;

    //! The text as opened.
    const QString& text() const { return m_text; }
    //! The label of the first row (made again when its row comes back into view).
    QEVContentLabel* label();
    //! The pieces shown so far, the text of each, and the label of each while its row is made.
    int pieceCount() const { return int(m_pieces.size()); }
    QString pieceText(int index) const { return m_pieces.value(index).text; }
    QEVContentLabel* pieceLabel(int index) const;
    //! The number last tapped, kept for the call sheet.
    const QString& tempPhone() const { return m_tempPhone; }

    //! The first row: the measured text with 10 above and below.
    qreal rowHeight() const;
    //! "复制": the whole text as opened, without link markup, to the clipboard.
    void copyText();

    //! Where the piece of `text` that starts at `start` ends, and where the next one starts:
    //! at most kPieceLength on, at the last line break (left out) or else after the last blank
    //! of its second half, so that an address is never split; else between two whole characters.
    static std::pair<qsizetype, qsizetype> pieceBounds(const QString& text, qsizetype start);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    QEVTableView* table() override;
    void didStartLoadMore() override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Piece {
        QString text;
        //! The label's top in its row and its measured height.
        int top = 0;
        int height = 0;
    };

    //! Measures and keeps the next pieces; the first page, or one more.
    void appendPage();
    QEVContentLabel* makeLabel(const Piece& piece);
    //! The piece's height at the present text width, and its label sized so.
    void measure(Piece& piece, QEVContentLabel* content) const;
    //! The pieces as wide as a table of `tableWidth` allows, each as high as its text.
    void measurePieces(int tableWidth);
    qreal heightOfRow(int row) const;
    void didLongPressLabel(QEVContentLabel* label);
    void didSelectLink(const QString& link);

    QString m_text;
    //! Where the text not yet shown starts.
    qsizetype m_nextPiece = 0;
    QList<Piece> m_pieces;
    //! The width the pieces were measured at.
    int m_textWidth = 0;
    //! A row's label, made for its cell; the table drops cells that leave the view.
    QList<QPointer<QEVContentLabel>> m_labels;
    QPointer<QEVTableView> m_table;
    QString m_tempPhone;
};
