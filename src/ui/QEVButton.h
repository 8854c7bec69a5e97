#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPixmap>

class QPainter;

//! A custom-type button of the kit: per state (normal, highlighted) a picture, a background that
//! may stretch between caps, a title colour; a title shadow; image and title side by side and
//! centred, each moved by its edge insets. Besides clicked() (touch up inside) it reports the
//! touch events hold-to-talk and bubbles need.
class QEVButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Normal, Highlighted };

    explicit QEVButton(QWidget* parent = nullptr);

    void setImage(const QPixmap& image, State state = State::Normal);
    QPixmap image(State state = State::Normal) const;
    //! A background drawn over the whole button; with caps, only the column right of leftCap and
    //! the row below topCap stretch (0 caps: the whole picture stretches).
    void setBackgroundImage(const QPixmap& image, State state = State::Normal, int leftCap = 0,
                            int topCap = 0);
    QPixmap backgroundImage(State state = State::Normal) const;
    void setTitleColor(const QColor& color, State state = State::Normal);
    void setTitleShadow(const QColor& color, const QPointF& offset);
    //! Insets (Qt's order: left, top, right, bottom) move the part by half their difference, as
    //! UIKit's edge insets do.
    void setTitleEdgeInsets(const QMarginsF& insets);
    void setImageEdgeInsets(const QMarginsF& insets);
    //! The state shown now: highlighted while the finger is down inside.
    State currentState() const { return isDown() ? State::Highlighted : State::Normal; }

    //! Where the picture and the title are drawn for the current content.
    QRectF imageRect() const;
    QRectF titleRect() const;

Q_SIGNALS:
    void touchDown();
    void touchDragInside();
    void touchDragOutside();
    void touchUpOutside();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Background {
        QPixmap image;
        int leftCap = 0;
        int topCap = 0;
    };
    QPixmap shownImage() const;
    QSizeF titleSize() const;

    QPixmap m_images[2];
    Background m_backgrounds[2];
    QColor m_titleColors[2] = {QColor(Qt::white), QColor()};
    QColor m_shadowColor;
    QPointF m_shadowOffset;
    QMarginsF m_titleInsets;
    QMarginsF m_imageInsets;
    bool m_tracking = false;
};

//! Draws `image` over `target`, stretching only the column right of leftCap and the row below
//! topCap (UIKit's stretchable images); caps of 0 stretch the whole picture.
void drawStretchableImage(QPainter& painter, const QRectF& target, const QPixmap& image,
                          int leftCap, int topCap);
