#pragma once

#include <QWidget>

class QEVActivityIndicator;
class QEVImageView;
class QPixmap;
class QUrl;

//! A remote picture with a grey spinner that turns while it loads (the news cards' pictures).
class QEVLoadImageView : public QWidget {
    Q_OBJECT
public:
    explicit QEVLoadImageView(QWidget* parent = nullptr);

    QEVImageView* imageView() const { return m_imageView; }
    QEVActivityIndicator* loadingView() const { return m_loadingView; }

    void setImageWithURL(const QUrl& url);
    //! Shows the spinner until the load ends, successfully or not; nothing is retried.
    void setImageWithURL(const QUrl& url, const QPixmap& placeholder);
    //! A null picture is ignored.
    void setImage(const QPixmap& image);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSubviews();

    QEVImageView* m_imageView;
    QEVActivityIndicator* m_loadingView;
};
