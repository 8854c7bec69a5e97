#pragma once

#include <QColor>
#include <QFont>

class QApplication;

//! The global look of the client: fonts, colours and the styles of bars, tables and switches.
class QEVAppStyle {
public:
    //! Applied once at launch (tests apply it too, so screenshots match the client).
    static void setupStyle(QApplication& app);

    //! The pinned family that renders Chinese the same on every machine.
    static QString fontFamily();
    //! The colour emoji family that draws every emoji the pinned family lacks.
    static QString emojiFontFamily();
    //! Makes the emoji family the first fallback of the pinned one, for all text drawn after.
    static void installEmojiFallback();
    //! The "system font" of the kit at a point size.
    static QFont systemFont(qreal size);
    static QFont boldSystemFont(qreal size);

    static QColor buttonColor() { return QColor(71, 165, 253); }
    static QColor redButtonColor() { return QColor(255, 59, 48); }
    static QColor backgroundColor() { return QColor(247, 247, 247); }
    static QColor tabTitleNormalColor() { return QColor(134, 142, 162); }
    static QColor tabTitleSelectedColor() { return QColor(71, 165, 253); }
    static QColor navigationBarColor() { return QColor(71, 165, 253); }
    static QColor badgeColor() { return QColor(255, 56, 36); }
    static QColor separatorColor() { return QColor(200, 199, 204); }
    static QColor switchOnColor() { return QColor(71, 165, 253); }
    static QColor sectionIndexColor() { return QColor(128, 128, 128); }
};
