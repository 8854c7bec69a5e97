#pragma once

#include "entity/QEVForumTopic.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "ui/QEVTableView.h"

#include <QCoreApplication>

namespace falen::test {

//! The feed's row of the topic, scrolled into view; null when the feed does not hold it.
inline QEVTopicListCell* feedRowOf(QEVTopicListViewController* feed, qint64 topicId)
{
    QEVTopicListDataSource* rows = feed->dataSource();
    for (int row = 0; row < rows->count(); ++row) {
        if (rows->topicAt(row)->aId != topicId)
            continue;
        feed->table()->scrollToRowAtIndexPath({0, row}, QEVTableViewScrollPosition::Top, false);
        QCoreApplication::processEvents();
        return qobject_cast<QEVTopicListCell*>(feed->table()->cellForRowAtIndexPath({0, row}));
    }
    return nullptr;
}

} // namespace falen::test
