/*
 * Makes flat push buttons; without a parent, the caller owns the button.
 */
#include "ui/XButton.h"

XButton::XButton(QWidget* parent)
    : QPushButton(parent)
{
    setFlat(true);
}

XButton* XButton::autoLayoutButton(QWidget* parent)
{
    return new XButton(parent);
}
