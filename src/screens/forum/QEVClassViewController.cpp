#include "screens/forum/QEVClassViewController.h"

QEVClassViewController::QEVClassViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("班级圈"));
}
