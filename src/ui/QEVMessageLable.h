#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QEVLongPressRecognizer;
class QEVTextMeasurer;
class QTextLayout;

//! The text of a message bubble: word-wrapped with extra line spacing, its web addresses and a
//! leading mobile number shown as links. Message text is never read as markup: only the link
//! tags the label itself wraps around what it found are parsed, every other character shows as
//! it is. Link taps and a long press are told through signals.
class QEVMessageLable : public QWidget {
    Q_OBJECT
public:
    //! A run of the shown text, a link when `link` ("URL:…" or "TEL:…") is not empty.
    struct Segment {
        QString text;
        QString link;
        bool operator==(const Segment& other) const = default;
    };
    static constexpr qreal kDefaultLineSpacing = 3;

    explicit QEVMessageLable(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~QEVMessageLable() override;

    QString text() const { return m_text; }
    //! Finds the links of a new text and shows it; the same text again changes nothing.
    void setText(const QString& text);
    //! Shows link markup made by the Utils markup functions (its own "<a href=…>" tags, "<" and
    //! ">" escaped): its tags become links, everything else shows as it is. text() gives the
    //! markup back; the same markup again changes nothing.
    void setMarkedText(const QString& marked);
    //! What shows: the text as set, in runs.
    const QList<Segment>& segments() const { return m_segments; }
    QString shownText() const;

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor& color);
    //! 0: as many lines as the text needs.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);
    //! The size the text needs within `constrained`, and its number of lines.
    QSizeF getSize(int* lineCount, const QSizeF& constrained) const;
    //! The size the whole text needs at the label's width, however tall.
    QSizeF optimumSize() const;

    //! The size a shown text needs in `font` with `lineSpacing` between lines, within
    //! `constrained`: each side rounded up to a whole point; (0, 0) and no line for no text.
    //! Pure, so row layouts measure without a label.
    static QSizeF sizeForText(const QString& shownText, const QFont& font, qreal lineSpacing,
                              const QSizeF& constrained, const QEVTextMeasurer& metrics,
                              int* lineCount = nullptr);
    //! The runs of a message text: links found as Utils::markedLinkText finds them, everything
    //! else literal.
    static QList<Segment> segmentsForText(const QString& text);
    //! The runs of markup made by Utils::markedLinkText: its "<a href=…>…</a>" tags become
    //! links, the placeholders of "<" and ">" turn back; nothing else is read as markup.
    static QList<Segment> parseMarkup(const QString& marked);
    //! The text a label shows for a message text (the placeholders the escaping uses show as
    //! "<" and ">").
    static QString shownTextForText(const QString& text);

    //! The link under a point of the label, or "".
    QString linkAt(const QPointF& point) const;
    //! The link a release delivered to the label selects: the one the press went down on, when
    //! the press ended as a tap on it; "" otherwise.
    QString linkSelectedBy(const QMouseEvent* release) const;

Q_SIGNALS:
    //! A long press was recognised (once per press).
    void didLongPressLabel(QEVMessageLable* label);
    //! A link was tapped: "URL:" or "TEL:" followed by the address or the number.
    void didSelectLinkWithURL(QEVMessageLable* label, const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Paragraph;
    //! Shows a text, or link markup when `isMarked`.
    void showText(const QString& text, bool isMarked);
    void rebuild();
    void relayout();

    QString m_text;
    QList<Segment> m_segments;
    std::vector<std::unique_ptr<Paragraph>> m_paragraphs;
    QColor m_textColor = Qt::black;
    QColor m_linkColor;
    bool m_isMarked = false;
    int m_numberOfLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_lineSpacing = kDefaultLineSpacing;
    QString m_pressedLink;
    QEVLongPressRecognizer* m_longPress;
};
