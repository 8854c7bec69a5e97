#pragma once

#include <QCoreApplication>
#include <QMutex>

#include <memory>

//! The one instance of a voice library class: made on first use under a lock, replaced whole by
//! tests, and released before the application object goes away (threads and queues of its own
//! must end while Qt still runs).
template <typename T>
class FLSharedInstance {
public:
    //! The instance, made by `make` when there is none.
    template <typename Make>
    static T* get(Make make)
    {
        QMutexLocker locker(&lock());
        std::unique_ptr<T>& instance = storage();
        if (!instance) {
            instance.reset(make());
            static bool routineAdded = false;
            if (!routineAdded && QCoreApplication::instance()) {
                qAddPostRoutine(release);
                routineAdded = true;
            }
        }
        return instance.get();
    }
    //! The instance if one has been made, without making one.
    static T* existing()
    {
        QMutexLocker locker(&lock());
        return storage().get();
    }
    //! Releases the instance, then puts `next` (owned from now on) in its place.
    static void replace(T* next)
    {
        release();
        QMutexLocker locker(&lock());
        storage().reset(next);
    }
    //! Releases the instance outside the lock, so its destructor may use the others.
    static void release()
    {
        std::unique_ptr<T> old;
        {
            QMutexLocker locker(&lock());
            old = std::move(storage());
        }
    }

private:
    static QMutex& lock()
    {
        static QMutex mutex;
        return mutex;
    }
    static std::unique_ptr<T>& storage()
    {
        static std::unique_ptr<T> instance;
        return instance;
    }
};
