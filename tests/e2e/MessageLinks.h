#pragma once

#include "ui/QEVMessageLable.h"

#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

namespace falen::test {

//! A point of the message label (on a grid of 3 points) over a link that `wanted` takes; the
//! link is "URL:…" or "TEL:…".
template <typename Wanted>
std::optional<QPoint> linkPointIn(const QEVMessageLable* label, Wanted wanted)
{
    for (int y = 2; y < label->height(); y += 3) {
        for (int x = 2; x < label->width(); x += 3) {
            if (wanted(label->linkAt(QPointF(x, y))))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

} // namespace falen::test
