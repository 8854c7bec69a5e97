#pragma once

#include "ui/XButton.h"

#include <QPainter>
#include <QPixmap>

//! The row's buttons: a picture centred, or a title aligned as asked, drawn by the row itself so
//! that no platform button look gets in the way. Used by the topic rows of the feed and of a
//! personal page.
class QEVTopicCellButton final : public XButton {
public:
    explicit QEVTopicCellButton(QWidget* parent, Qt::Alignment alignment = Qt::AlignCenter)
        : XButton(parent)
        , m_alignment(alignment)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setPicture(const QPixmap& picture)
    {
        m_picture = picture;
        update();
    }
    void setTitleColor(const QColor& color) { m_titleColor = color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.5);
        if (!m_picture.isNull()) {
            const QSizeF size = m_picture.deviceIndependentSize();
            const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
            painter.drawPixmap(origin, m_picture);
        }
        if (!text().isEmpty()) {
            painter.setPen(m_titleColor);
            painter.setFont(font());
            painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter), text());
        }
    }

private:
    Qt::Alignment m_alignment;
    QPixmap m_picture;
    QColor m_titleColor = Qt::black;
};
