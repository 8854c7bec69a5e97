#pragma once

#include <QPixmap>
#include <QWidget>

//! A picture in a frame: filled keeping its proportions and cut at the frame (the avatars'
//! look), fitted inside, or stretched; with optional rounded corners. Like the phone's image
//! views it lets touches through to what lies below, unless a host that reacts to touches on the
//! picture itself turns user interaction on.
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
    bool isUserInteractionEnabled() const;
    //! On: presses land on the picture (and its taps and long presses can be watched there).
    void setUserInteractionEnabled(bool enabled);

    //! Where the picture is drawn in a frame of `bounds` (may reach outside it for AspectFill).
    static QRectF imageRect(const QSizeF& imageSize, const QRectF& bounds, ContentMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    ContentMode m_contentMode = ContentMode::AspectFill;
    qreal m_cornerRadius = 0;
};
