#pragma once

#include <QObject>
#include <QPointer>

//! One drag at a time: the first recognizer (swipe-back, scrolling, a row swipe) that takes a
//! touch sequence keeps it until the button is released; the others leave it alone.
class QEVTouchArbiter {
public:
    static bool claim(QObject* recognizer)
    {
        if (owner() && owner() != recognizer)
            return false;
        owner() = recognizer;
        return true;
    }
    static void release(QObject* recognizer)
    {
        if (owner() == recognizer)
            owner() = nullptr;
    }
    static bool isClaimedByOther(QObject* recognizer) { return owner() && owner() != recognizer; }

private:
    static QPointer<QObject>& owner()
    {
        static QPointer<QObject> current;
        return current;
    }
};
