/*
 * Configures the shared tips list for performance sessions: the constructor passes the session
 * type, title and event name, and makeDataSource passes role 2, which differs from the sender role
 * 1, so the rows are of the ParentPerformance kind.
 */
#include "screens/tips/QEVPerformanceViewController.h"

#include "entity/QEVChatTypes.h"
#include "screens/tips/QEVPerformanceListDataSource.h"

namespace {
// Every note is shown as received.
constexpr qint8 kParentRole = 2;
} // namespace

QEVPerformanceViewController::QEVPerformanceViewController(QWidget* parent)
    : QEVTipsListViewController(SessionType::Performance, QStringLiteral("日常表现"),
                                QStringLiteral("event_performance_page_more"), parent) {}

std::unique_ptr<QEVTipsDataSource>
QEVPerformanceViewController::makeDataSource(const QEVTipsModel& model) {
    return std::make_unique<QEVPerformanceListDataSource>(kParentRole, model);
}
