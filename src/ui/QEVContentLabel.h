#pragma once

#include "foundation/QEVTextMeasurer.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QEVButton;
class QEVHighlightView;
class QEVMessageLable;

//! The text of a class-circle topic: its web addresses and a leading mobile number as links,
//! angle brackets shown as typed. Reports link taps and long presses (the long press lights a
//! grey background until the next touch or until an edit menu hides); a host that folds a long
//! text turns on the mask, which then takes every touch and reports a tap on the whole label.
class QEVContentLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDefaultLineSpacing = 3;
    static QColor linkColor() { return QColor(40, 77, 134); }

    explicit QEVContentLabel(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~QEVContentLabel() override;

    //! The text last given, before markup.
    QString text() const { return m_text; }
    //! Marks up and shows a text; the same text again changes nothing.
    void setText(const QString& text);

    QColor textColor() const;
    void setTextColor(const QColor& color);
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment alignment);
    //! 0: as many lines as the text needs.
    int numberOfLines() const;
    void setNumberOfLines(int lines);
    qreal lineSpacing() const;
    void setLineSpacing(qreal spacing);
    bool enableMaskButton() const;
    void setEnableMaskButton(bool enabled);

    //! The whole text measured within `constrained` (all lines, whatever the line limit) with the
    //! label's font and line spacing; the zero size and 1 line while there is no text.
    QEVTextBlockSize getSize(const QSizeF& constrained) const;

    bool isHighlighted() const;
    QEVMessageLable* label() const { return m_label; }
    QEVHighlightView* bgView() const { return m_bgView; }
    QEVButton* maskButton() const { return m_maskButton; }

Q_SIGNALS:
    //! The enabled mask was tapped.
    void didClickedLabel(QEVContentLabel* label);
    //! A long press on the text began.
    void didLongPressLabel(QEVContentLabel* label);
    //! A link was tapped: its whole link text ("URL:…" or "TEL:…").
    void didSelectLinkWithURL(QEVContentLabel* label, const QString& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    QString m_text;
    QEVHighlightView* m_bgView;
    QEVMessageLable* m_label;
    QEVButton* m_maskButton;
};
