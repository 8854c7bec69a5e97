/*
 * Makes the one shared event source on first use.
 */
#include "foundation/platform/QEVKeyboardEvents.h"

QEVKeyboardEvents* QEVKeyboardEvents::instance()
{
    static QEVKeyboardEvents events;
    return &events;
}
