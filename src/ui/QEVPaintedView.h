#pragma once

#include <QPainter>
#include <QWidget>

#include <functional>
#include <utility>

class QUrl;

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

    //! Loads the picture at the address into `picture` (first the empty placeholder) and
    //! repaints. `owner` stands for the request as in QEVImageLoader::load, this view unless
    //! given; `picture` lives as long as this view.
    void loadPicture(const QUrl& url, QPixmap* picture, QObject* owner = nullptr);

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
