#include "model/models/QEVContactSections.h"

#include "model/handler/QEVContactDataHandler.h"

#include <QMap>

#include <algorithm>

QChar QEVContactSections::letterKey(const QString& pinyinName, QChar catchAll)
{
    // The model's key is "#", "A" to "Z", or "*" for everything else (an empty key included).
    const QChar key = QEVContactDataHandler::sectionKey(pinyinName);
    return key == QLatin1Char('*') ? catchAll : key;
}

QEVContactSections::Filing QEVContactSections::file(const QList<const QString*>& sortKeys,
                                                    QChar catchAll)
{
    // One pass makes every entry's key; QMap keeps the keys in character order, which is the
    // plain string order of one-character keys.
    QMap<QChar, QList<int>> buckets;
    for (int i = 0; i < sortKeys.size(); ++i)
        buckets[letterKey(*sortKeys.at(i), catchAll)].append(i);

    Filing filing;
    filing.order.reserve(sortKeys.size());
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        QList<int>& bucket = it.value();
        // Plain, case-sensitive comparison of the sort keys; stable, so equal keys keep the
        // order they came in.
        std::stable_sort(bucket.begin(), bucket.end(), [&sortKeys](int a, int b) {
            return *sortKeys.at(a) < *sortKeys.at(b);
        });
        filing.order.append(bucket);
        filing.keys.append(it.key());
        filing.runEnds.append(int(filing.order.size()));
    }
    return filing;
}

QStringList QEVContactSections::indexTitles(const QList<QEVContactSection>& sections)
{
    QStringList titles;
    for (const QEVContactSection& section : sections) {
        const QString title = section.indexTitle();
        if (!title.isEmpty())
            titles.append(title);
    }
    return titles;
}
