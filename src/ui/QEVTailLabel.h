#pragma once

#include <QLabel>

//! A one-line label that cuts a text too long for it at the tail with "…"; text() keeps the
//! whole text.
class QEVTailLabel : public QLabel {
    Q_OBJECT
public:
    explicit QEVTailLabel(QWidget* parent = nullptr);
    //! A transparent label in the font and colour, aligned left unless told otherwise.
    QEVTailLabel(QWidget* parent, const QFont& font, const QColor& color,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    //! The text as drawn in the label's current width.
    QString shownText() const;
    //! Draws a copy of the text in color, offset (in points) under it; an invalid color draws
    //! none.
    void setTextShadow(const QColor& color, const QPointF& offset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_shadowColor;
    QPointF m_shadowOffset;
};
