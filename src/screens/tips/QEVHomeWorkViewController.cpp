/*
 * Sets up the shared tips list for homework by giving the base its session type, title and event
 * name, and overrides the factory for its rows.
 */
#include "screens/tips/QEVHomeWorkViewController.h"

#include "entity/QEVChatTypes.h"
#include "screens/tips/QEVHomeWorkDataSource.h"

QEVHomeWorkViewController::QEVHomeWorkViewController(QWidget* parent)
    : QEVTipsListViewController(SessionType::Homework, QStringLiteral("家庭作业"),
                                QStringLiteral("event_homework_page_more"), parent) {}

std::unique_ptr<QEVTipsDataSource>
QEVHomeWorkViewController::makeDataSource(const QEVTipsModel& model) {
    return std::make_unique<QEVHomeWorkDataSource>(model);
}
