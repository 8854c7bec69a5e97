#pragma once

#include "foundation/QEVNotificationNames.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

//! The one hub of named notifications between the connection, the handlers and the screens.
//! Observers are tied to a context object: once it is destroyed it is never called again.
class QEVNotificationCenter : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QVariant& object)>;

    static QEVNotificationCenter* defaultCenter();
    //! Test-only: drops every observer.
    static void resetForTesting();

    //! Calls every live observer of `name`, in the order they were added, on this thread.
    void post(const QString& name, const QVariant& object = QVariant());
    template <typename T>
    void postObject(const QString& name, const T& object)
    {
        post(name, QVariant::fromValue(object));
    }

    //! Observes `name` until `context` is destroyed or removeObserver is called for it.
    void observe(const QString& name, QObject* context, Callback callback);
    //! Removes the observers of context, for one name or (empty) for all names.
    void removeObserver(QObject* context, const QString& name = QString());
    int observerCount(const QString& name) const;

Q_SIGNALS:
    //! Emitted after the observers ran; a tap for logging and tests.
    void posted(const QString& name, const QVariant& object);

private:
    explicit QEVNotificationCenter(QObject* parent = nullptr);
    struct Observer {
        QPointer<QObject> context;
        Callback callback;
        std::shared_ptr<bool> alive;
    };
    void forget(QObject* context);
    QHash<QString, std::vector<Observer>> m_observers;
    QHash<QObject*, QMetaObject::Connection> m_watched;
};
