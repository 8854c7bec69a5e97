#pragma once

#include "entity/QEVForumTopic.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "ui/QEVTableView.h"

#include <QCoreApplication>

#include <memory>

namespace falen::test {

//! The feed's topic with that text; null when the feed does not hold it.
inline std::shared_ptr<QEVForumTopic> feedTopicWithText(QEVTopicListViewController* feed,
                                                        const QString& text)
{
    for (const auto& topic : feed->topicModel()->topicArray()) {
        if (topic && topic->content() == text)
            return topic;
    }
    return nullptr;
}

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
