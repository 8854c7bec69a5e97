/*
 * Turns the teacher's assignments in the settings record into sections of title and value pairs,
 * and answers the table's questions from that one prepared list. The list is built on the first
 * call to patchedInfos and kept, so section counts, row counts, cells and heights agree with each
 * other for the life of the screen. Rows are read-only: a tap is merely deselected, and the footer
 * tells whom to ask for a change.
 */
#include "screens/settings/QEVTeachInfoViewController.h"

#include "entity/QEVTeachInfo.h"
#include "model/QEVSetting.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QLabel>

namespace {

// Used both to ask for a reusable cell and to create one; with two different names no cell would
// be found again.
const QString kCellIdentifier = QStringLiteral("QEVTeachInfoCell");

} // namespace

QEVTeachInfoViewController::QEVTeachInfoViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("教学信息"));
}

QList<QList<QEVTeachInfoViewController::Row>>
QEVTeachInfoViewController::patchInfos(const QList<QEVTeachInfo>& teachInfos)
{
    QList<QList<Row>> sections;
    for (const QEVTeachInfo& info : teachInfos) {
        QList<Row> rows;
        // Skips empty fields, so a row number does not stand for a fixed field: with just a school
        // and a subject filled in, row 1 is "任教科目", not "任班主任".
        const auto add = [&rows](const char* title, const QString& value) {
            if (!value.isEmpty())
                rows.append({QString::fromUtf8(title), value});
        };
        add("任教学校", info.schoolName);
        add("任班主任", info.leadClassName);
        add("任教科目", info.subjectName);
        add("任课班级", info.teachClassName);
        sections.append(rows);
    }
    return sections;
}

const QList<QList<QEVTeachInfoViewController::Row>>& QEVTeachInfoViewController::patchedInfos()
{
    // The optional tells "not read yet" from "read and empty", so a teacher without assignments
    // does not cause a new read on every call.
    if (!m_patchedInfos)
        m_patchedInfos = patchInfos(QEVSetting::sharedSetting()->teachInfos());
    return *m_patchedInfos;
}

int QEVTeachInfoViewController::numberOfSectionsInTableView(QEVTableView*)
{
    return int(patchedInfos().size());
}

int QEVTeachInfoViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    // value() gives an empty list for a section out of range, hence 0 rows instead of a failed
    // assertion.
    return int(patchedInfos().value(section).size());
}

QEVTableViewCell* QEVTeachInfoViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    // The cast is unchecked and holds as long as cells of this one type are registered under the
    // identifier.
    auto* cell = static_cast<QEVSettingTitleContentMultiCell*>(
        tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = new QEVSettingTitleContentMultiCell(kCellIdentifier);
    // A reused cell still carries its former row's texts, so both labels are set each time, even
    // to an empty text.
    const Row row = patchedInfos().value(indexPath.section).value(indexPath.row);
    cell->titleLabel()->setText(row.first);
    cell->contentLabel()->setText(row.second);
    return cell;
}

qreal QEVTeachInfoViewController::heightForRowAtIndexPath(QEVTableView*,
                                                          const QEVIndexPath& indexPath)
{
    // Measures the same pair the cell shows. If the texts need 40, heightForCell gives 42 and the
    // row gets 41.
    const Row row = patchedInfos().value(indexPath.section).value(indexPath.row);
    // The fitting height plus 1 pt; the cell's own height function adds 2.
    return QEVSettingTitleContentMultiCell::heightForCell(row.first, row.second) - 1;
}

void QEVTeachInfoViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                         const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

QWidget* QEVTeachInfoViewController::footerView()
{
    return schoolRecordsFooter();
}

QWidget* QEVTeachInfoViewController::schoolRecordsFooter()
{
    // Starts from the screen width: 320 gives a label 240 wide, with 40 free on both sides, which
    // then stretches with the footer.
    const int width = QEVWindow::screenSize().width();
    auto* footer = new QWidget;
    footer->resize(width, 120);
    auto* label = new QLabel(QStringLiteral("如信息有误，请联系学校管理员变更"), footer);
    label->setGeometry(40, 10, width - 80, 30);
    QEVAutoresizing::setMask(label, QEVAutoresizing::FlexibleWidth);
    label->setFont(QEVAppStyle::systemFont(14));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); background: transparent;"));
    return footer;
}
