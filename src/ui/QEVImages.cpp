#include "ui/QEVImages.h"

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
        if (!pixmap.load(path))
            return {};
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}
