#pragma once

#include <QPixmap>
#include <QWidget>

//! A picture in a frame: filled keeping its proportions and cut at the frame (the avatars'
//! look), fitted inside, or stretched; with optional rounded corners.
class QEVImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { AspectFill, AspectFit, ScaleToFill };

    explicit QEVImageView(QWidget* parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    //! Where the picture is drawn in a frame of `bounds` (may reach outside it for AspectFill).
    static QRectF imageRect(const QSizeF& imageSize, const QRectF& bounds, ContentMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    ContentMode m_contentMode = ContentMode::AspectFill;
    qreal m_cornerRadius = 0;
};
