#pragma once

#include "entity/QEVContactUser.h"

#include <QList>

//! A collapsible section of contacts; it has no display name.
class QEVContactExpanded : public QEVContactBase {
public:
    bool isExpand = false;
    QList<QEVContactUserPtr> users;
};
