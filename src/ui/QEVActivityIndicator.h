#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;
class QTimer;

//! Paints the twelve spokes of a spinner about `centre`; `step` (0-11) is the brightest spoke and
//! `spoke` the rectangle of the spoke pointing up, relative to the centre.
void paintSpinner(QPainter& painter, const QPointF& centre, int step, const QColor& color,
    const QRectF& spoke, int spokes = 12);

//! A spinning activity indicator, turning from creation while shown.
class QEVActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit QEVActivityIndicator(int size, const QColor& color, QWidget* parent = nullptr);
    int step() const { return m_step; }
    //! Turning is on from creation; it turns only while the indicator is shown, and a stopped or
    //! hidden indicator keeps no timer running.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer* m_timer;
    int m_step = 0;
    bool m_animating = true;
};
