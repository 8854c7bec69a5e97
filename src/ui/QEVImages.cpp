#include "ui/QEVImages.h"

#include <QImageReader>
#include <QPixmapCache>

// The pictures are compiled into the static UI library, whose resource initialiser the linker
// would drop unless something calls it.
static void initImageResources()
{
    Q_INIT_RESOURCE(images);
}

QPixmap QEVImages::named(const QString& name)
{
    static const bool initialised = (initImageResources(), true);
    Q_UNUSED(initialised);
    QString base = name;
    if (base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.endsWith(QLatin1String("@2x")))
        base.chop(3);
    if (base.isEmpty())
        return {};
    const QString path = QStringLiteral(":/images/%1.png").arg(base);
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        // Every bundled picture is a PNG, which the toolkit reads itself: told so, the reader
        // does not first load each image-format plugin to ask whether it would read one.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            return {};
        pixmap = QPixmap::fromImage(image);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}
