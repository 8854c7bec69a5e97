#include "ui/QEVAppStyle.h"

#include <QApplication>
#include <QPalette>

QString QEVAppStyle::fontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

QFont QEVAppStyle::systemFont(qreal size)
{
    QFont font(fontFamily());
    font.setPixelSize(qRound(size));
    return font;
}

QFont QEVAppStyle::boldSystemFont(qreal size)
{
    QFont font = systemFont(size);
    font.setBold(true);
    return font;
}

void QEVAppStyle::setupStyle(QApplication& app)
{
    app.setStyle(QStringLiteral("Fusion"));
    app.setFont(systemFont(14));
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, backgroundColor());
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, buttonColor());
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Link, buttonColor());
    app.setPalette(palette);
    // Switches take the button colour when on; plain buttons are flat like the phone's.
    app.setStyleSheet(QStringLiteral(
        "QCheckBox[qevSwitch=\"true\"]::indicator:checked { background: %1; border-radius: 8px; }"
        "QToolButton[qevBarItem=\"true\"] { color: white; border: none; background: transparent;"
        " font-size: 16px; }")
                          .arg(switchOnColor().name()));
}
