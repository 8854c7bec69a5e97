#pragma once

#include <QMutex>

#include <memory>

//! The one instance of a handler for the process: created under a lock on first use, dropped
//! only by the test-only reset.
template <typename T> class QEVSharedInstance {
public:
    //! The instance; `make` creates it on the first call.
    static T* get(T* (*make)()) {
        const QMutexLocker locker(&lock());
        auto& instance = storage();
        if (!instance)
            instance.reset(make());
        return instance.get();
    }
    static void reset() {
        const QMutexLocker locker(&lock());
        storage().reset();
    }

private:
    static QMutex& lock() {
        static QMutex mutex;
        return mutex;
    }
    static std::unique_ptr<T>& storage() {
        static std::unique_ptr<T> instance;
        return instance;
    }
};
