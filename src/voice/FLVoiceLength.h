#pragma once

#include <QtGlobal>

#include <cmath>

//! Whole seconds of a voice: the nearest, halves to the even one (1.5 s and 2.5 s are both 2),
//! as the lengths shown and sent have always been counted.
inline qint64 FLVoiceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double whole = std::floor(seconds);
    const double rest = seconds - whole;
    qint64 result = qint64(whole);
    if (rest > 0.5 || (rest == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}
