#pragma once

#include <QPixmap>
#include <QString>

//! The client's bundled pictures, looked up by the names screens use ("HUD_success" or
//! "HUD_success.png"). A missing name gives a null pixmap.
class QEVImages {
public:
    static QPixmap named(const QString& name);
    //! A one-point picture of a colour, for button and bar backgrounds.
    static QPixmap withColor(const QColor& color);
};
