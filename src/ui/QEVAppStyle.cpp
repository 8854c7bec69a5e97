#include "ui/QEVAppStyle.h"

#include <QApplication>
#include <QPalette>

QString QEVAppStyle::fontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

QString QEVAppStyle::emojiFontFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

void QEVAppStyle::installEmojiFallback()
{
    // The pinned family has no emoji. Left to the font matcher, some would come from whichever
    // font has them, in black and white, and some as boxes; named here, all come in colour
    // from one family. Letters and CJK stay the pinned family's.
    QFont::insertSubstitution(fontFamily(), emojiFontFamily());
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
    installEmojiFallback();
    app.setFont(systemFont(14));
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, backgroundColor());
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, buttonColor());
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Link, buttonColor());
    app.setPalette(palette);
    // Bars, tab titles, the section index and switches take their colours from this class where
    // they are drawn.
}
