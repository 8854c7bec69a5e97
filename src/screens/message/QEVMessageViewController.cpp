#include "screens/message/QEVMessageViewController.h"

QEVMessageViewController::QEVMessageViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("校园"));
}
