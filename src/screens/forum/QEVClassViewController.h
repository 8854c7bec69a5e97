#pragma once

#include "ui/QEVTableViewController.h"

#include <memory>

class QEVClassCell;
class QEVForumModel;
struct QEVForum;

//! The list of the user's class boards, root of the class-board tab with two or more boards.
//! It keeps no rows: every reload reads the boards and their unread marks anew.
class QEVClassViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVClassViewController(QWidget* parent = nullptr);
    ~QEVClassViewController() override;
    //! A tab's first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }

    //! Rows for n boards: none, the board alone, or a title row above every board.
    static int rowCount(int forumCount);
    //! The board a row opens in a table of `rowCount` rows; -1 for the title row.
    static int forumIndexForRow(int row, int rowCount);

    //! A board's row, made anew: its name and unread marks, the class icon only when asked.
    static QEVClassCell* contentCellWithForum(const QEVForum& forum, bool isHasLeftIcon);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    QEVTableView* table() override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    void viewDidAppear(bool animated) override;
    void didStartRefresh() override;

private:
    void reloadIfLoaded();

    QEVForumModel* m_forumModel;
    QPointer<QEVTableView> m_table;
};
