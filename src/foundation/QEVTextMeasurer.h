#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>

class QTextLayout;

//! The size a text needs and the number of lines it breaks into.
struct QEVTextBlockSize {
    QSizeF size;
    int lineCount = 0;
    bool operator==(const QEVTextBlockSize& other) const = default;
};

//! Measures word-wrapped text; the Qt implementation uses font metrics, tests may inject their
//! own through setInstanceForTesting.
class QEVTextMeasurer {
public:
    virtual ~QEVTextMeasurer() = default;
    //! The unrounded size of `text` word-wrapped in `font` within `maxSize`: as wide as its widest
    //! line, one line height (lineHeight) per line, every line feed starting a line.
    virtual QSizeF boundingSize(const QString& text, const QFont& font,
                                const QSizeF& maxSize) const = 0;
    //! The height of one line of `font`.
    virtual qreal lineHeight(const QFont& font) const = 0;
    //! The text as a label draws it, word-wrapped within `constrained`'s width with `lineSpacing`
    //! between lines: all its lines, whatever the height; the size with each side rounded up to
    //! a whole point and held within `constrained`. No text: the zero size and no line. Built
    //! on boundingSize and lineHeight, so a fake that gives those measures this too.
    virtual QEVTextBlockSize textBlockSize(const QString& text, const QFont& font,
                                           qreal lineSpacing, const QSizeF& constrained) const;

    static const QEVTextMeasurer& instance();
    //! Test-only: replaces the measurer (nullptr restores the Qt one).
    static void setInstanceForTesting(std::shared_ptr<QEVTextMeasurer> measurer);
};

//! The widest width a text is measured in when it has no bound; kept inside the range of the
//! text layout's fixed-point numbers.
inline constexpr qreal kQEVUnboundedTextWidth = 1.0e7;

//! The size of the text word-wrapped in `font` within `maxSize`: each side rounded up to a whole
//! point and held within the maximum; the zero size for an empty text.
QSizeF qev_sizeWithFont(const QString& text, const QFont& font, const QSizeF& maxSize);
//! The size of the text on one line.
QSizeF qev_sizeWithFont(const QString& text, const QFont& font);

//! Breaks one paragraph (no line feeds) into lines of at most `width` as labels wrap text: at
//! word boundaries, and anywhere inside a word wider than the line. Line i is placed at
//! top + i × advance. Answers the widest line's width and the number of lines (at least 1).
struct QEVWrappedLines {
    qreal width = 0;
    int count = 0;
};
QEVWrappedLines qev_wrapParagraph(QTextLayout& layout, qreal width, qreal top, qreal advance);
