#pragma once

#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct QEVTeachInfo;

//! "教学信息": a teacher's assignments from the settings record, read-only, one section each.
class QEVTeachInfoViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! One row: title and value.
    using Row = QPair<QString, QString>;

    explicit QEVTeachInfoViewController(QWidget* parent = nullptr);

    //! One section per assignment, in order, even when it has no rows; a row per non-empty field:
    //! "任教学校", "任班主任", "任教科目", "任课班级".
    static QList<QList<Row>> patchInfos(const QList<QEVTeachInfo>& teachInfos);
    //! The sections, taken from the settings record on first use and then kept.
    const QList<QList<Row>>& patchedInfos();

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

    //! The grey note under the school's records: the parent cannot change them here.
    static QWidget* schoolRecordsFooter();

protected:
    QWidget* footerView() override;

private:
    std::optional<QList<QList<Row>>> m_patchedInfos;
};
