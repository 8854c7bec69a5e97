#include "foundation/QEVNotificationCenter.h"

#include <QCoreApplication>

namespace {
std::unique_ptr<QEVNotificationCenter>& storage()
{
    static std::unique_ptr<QEVNotificationCenter> center;
    return center;
}
} // namespace

QEVNotificationCenter::QEVNotificationCenter(QObject* parent) : QObject(parent) {}

QEVNotificationCenter* QEVNotificationCenter::defaultCenter()
{
    auto& center = storage();
    if (!center)
        center.reset(new QEVNotificationCenter());
    return center.get();
}

void QEVNotificationCenter::resetForTesting()
{
    storage().reset(new QEVNotificationCenter());
}

void QEVNotificationCenter::post(const QString& name, const QVariant& object)
{
    const auto found = m_observers.constFind(name);
    if (found != m_observers.cend()) {
        // Observers may add or remove observers while being called: work on a copy and skip
        // anyone removed in the meantime.
        const std::vector<Observer> observers = found.value();
        for (const Observer& o : observers) {
            if (*o.alive && o.context)
                o.callback(object);
        }
    }
    Q_EMIT posted(name, object);
}

void QEVNotificationCenter::observe(const QString& name, QObject* context, Callback callback)
{
    Q_ASSERT(context);
    m_observers[name].push_back({context, std::move(callback), std::make_shared<bool>(true)});
    if (!m_watched.contains(context)) {
        m_watched.insert(context, connect(context, &QObject::destroyed, this,
                                          [this, context] { forget(context); }));
    }
}

void QEVNotificationCenter::removeObserver(QObject* context, const QString& name)
{
    if (name.isEmpty()) {
        forget(context);
        return;
    }
    auto it = m_observers.find(name);
    if (it == m_observers.end())
        return;
    auto& list = it.value();
    for (auto o = list.begin(); o != list.end();) {
        if (o->context == context) {
            *o->alive = false;
            o = list.erase(o);
        } else {
            ++o;
        }
    }
}

void QEVNotificationCenter::forget(QObject* context)
{
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        auto& list = it.value();
        for (auto o = list.begin(); o != list.end();) {
            // A destroyed context shows as a null QPointer.
            if (o->context == context || o->context.isNull()) {
                *o->alive = false;
                o = list.erase(o);
            } else {
                ++o;
            }
        }
    }
    const auto conn = m_watched.take(context);
    if (conn)
        disconnect(conn);
}

int QEVNotificationCenter::observerCount(const QString& name) const
{
    int n = 0;
    for (const Observer& o : m_observers.value(name))
        n += (*o.alive && o.context) ? 1 : 0;
    return n;
}
