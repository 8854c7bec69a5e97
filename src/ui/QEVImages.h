#pragma once

#include <QPixmap>
#include <QString>

//! The client's bundled pictures, looked up by the names screens use ("HUD_success" or
//! "HUD_success.png"). A missing name gives a null pixmap.
class QEVImages {
public:
    static QPixmap named(const QString& name);
};
