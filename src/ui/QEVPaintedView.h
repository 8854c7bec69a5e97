#pragma once

#include <QPainter>
#include <QWidget>

#include <functional>
#include <utility>

//! A widget whose whole look is drawn by its owner, antialiased and with smooth pictures. A
//! painted list row keeps one of these instead of a widget per part, which keeps a long list light.
class QEVPaintedView final : public QWidget {
public:
    using Paint = std::function<void(QPainter&)>;

    QEVPaintedView(Paint paint, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_paint(painter);
    }

private:
    Paint m_paint;
};
