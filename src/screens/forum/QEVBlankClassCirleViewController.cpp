#include "screens/forum/QEVBlankClassCirleViewController.h"

QEVBlankClassCirleViewController::QEVBlankClassCirleViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("班级圈"));
}
