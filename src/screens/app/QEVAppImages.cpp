#include "screens/app/QEVAppImages.h"

#include <QtGlobal>

// Outside any namespace, as the resource macro requires.
static void initAppResource()
{
    Q_INIT_RESOURCE(app);
}

void QEVAppImages::ensureLoaded()
{
    static const bool loaded = (initAppResource(), true);
    Q_UNUSED(loaded);
}
