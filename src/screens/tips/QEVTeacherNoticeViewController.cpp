/*
 * Configures the shared tips list for class notices: the constructor passes the session type,
 * title and event name, and makeDataSource supplies a QEVNoticeDataSource over the list's model.
 */
#include "screens/tips/QEVTeacherNoticeViewController.h"

#include "entity/QEVChatTypes.h"
#include "screens/tips/QEVNoticeDataSource.h"

QEVTeacherNoticeViewController::QEVTeacherNoticeViewController(QWidget* parent)
    : QEVTipsListViewController(SessionType::ClassNotice, QStringLiteral("班级通知"),
                                QStringLiteral("event_notificaton_page_more"), parent) {}

std::unique_ptr<QEVTipsDataSource>
QEVTeacherNoticeViewController::makeDataSource(const QEVTipsModel& model) {
    return std::make_unique<QEVNoticeDataSource>(model);
}
