/*
 * Lays a spinner over a picture view and leaves the fetching to the shared image loader. A load
 * starts the spinner and its completion callback stops it; resizing refits the picture and centres
 * the spinner again.
 */
#include "ui/QEVLoadImageView.h"

#include "ui/QEVActivityIndicator.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"

#include <QPointer>

namespace {
constexpr int kSpinnerSide = 20;
}

QEVLoadImageView::QEVLoadImageView(QWidget* parent)
    : QWidget(parent)
    , m_imageView(new QEVImageView(this))
    , m_loadingView(new QEVActivityIndicator(kSpinnerSide, Qt::gray, this))
{
    m_imageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_loadingView->hide();
    layoutSubviews();
}

void QEVLoadImageView::setImageWithURL(const QUrl& url)
{
    setImageWithURL(url, QPixmap());
}

void QEVLoadImageView::setImageWithURL(const QUrl& url, const QPixmap& placeholder)
{
    // The spinner starts before the request is handed over, so that even an immediate completion
    // would find it running and stop it.
    m_loadingView->show();
    m_loadingView->startAnimating();
    // The callback can run after this view is gone; the QPointer is null by then.
    QPointer<QEVActivityIndicator> spinner = m_loadingView;
    QEVImageLoader::Request request;
    request.completed = [spinner](const QPixmap&) {
        if (spinner) {
            spinner->stopAnimating();
            spinner->hide();
        }
    };
    QEVImageLoader::shared()->setImage(m_imageView, url, placeholder, std::move(request));
}

void QEVLoadImageView::setImage(const QPixmap& image)
{
    if (!image.isNull())
        m_imageView->setImage(image);
}

void QEVLoadImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void QEVLoadImageView::layoutSubviews()
{
    m_imageView->setGeometry(rect());
    // Subtracting the spinner's own centre turns the wanted centre into a top-left position.
    m_loadingView->move(rect().center() - m_loadingView->rect().center());
}
