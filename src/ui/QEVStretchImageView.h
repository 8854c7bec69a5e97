#pragma once

#include <QPixmap>
#include <QWidget>

//! A picture filling its frame, stretched between caps as UIKit's stretchable images are (the
//! bubbles of the chat, the rounded field of the input bar). Taps pass through it.
class QEVStretchImageView : public QWidget {
    Q_OBJECT
public:
    explicit QEVStretchImageView(QWidget* parent = nullptr);

    //! Caps of 0 stretch the whole picture.
    void setImage(const QPixmap& image, int leftCap = 0, int topCap = 0);
    //! The picture stretched from its middle (caps at half its width and height).
    void setImageStretchedFromMiddle(const QPixmap& image);
    QPixmap image() const { return m_image; }
    int leftCap() const { return m_leftCap; }
    int topCap() const { return m_topCap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    int m_leftCap = 0;
    int m_topCap = 0;
};
