#pragma once

#include "ui/QEVViewController.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>

//! The square editor of a single picked picture: the user moves and scales the picture under a
//! square frame as wide as the screen and takes what the frame covers with "选取".
class QEVImageSquareEditController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr qreal kMaximumZoom = 4.0;
    static constexpr int kBarHeight = 60;

    explicit QEVImageSquareEditController(const QImage& image, QWidget* parent = nullptr);

    //! The picture's part under a square of side `side` in view points, for a picture drawn
    //! `zoom` points per pixel with its top-left corner at `origin` relative to the square's.
    static QRectF cropRect(const QSizeF& image, qreal zoom, const QPointF& origin, qreal side);
    //! The zoom at which the picture just covers the square.
    static qreal coveringZoom(const QSizeF& image, qreal side);

    QRectF squareFrame() const;
    qreal zoom() const { return m_zoom; }
    //! Zooms about the square's centre, kept between covering and kMaximumZoom.
    void setZoom(qreal zoom);
    //! Moves the picture by `delta` points, kept covering the square.
    void moveBy(const QPointF& delta);
    //! The square the frame covers now.
    QImage croppedImage() const;

    std::function<void(const QImage& square)> chooseBlock;
    std::function<void()> cancelBlock;

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void clampOrigin();
    void layoutButtons();

    QImage m_image;
    qreal m_zoom = 1;
    //! The picture's top-left corner relative to the square's.
    QPointF m_origin;
    QPointF m_lastPos;
    QWidget* m_chooseButton = nullptr;
    QWidget* m_cancelButton = nullptr;
};
