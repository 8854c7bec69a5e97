/*
 * Fetches a picture for a painted view and repaints the view when it arrives.
 */
#include "ui/QEVPaintedView.h"

#include "ui/QEVImageLoader.h"

#include <QPointer>
#include <QUrl>

void QEVPaintedView::loadPicture(const QUrl& url, QPixmap* picture, QObject* owner) {
    QPointer<QEVPaintedView> self(this);
    QEVImageLoader::shared()->load(owner ? owner : this, url, QPixmap(),
                                   [self, picture](const QPixmap& loaded) {
                                       // A request made for another owner can outlive this view,
                                       // and `picture` must not be written once the view is gone.
                                       if (!self)
                                           return;
                                       *picture = loaded;
                                       self->update();
                                   });
}
