#pragma once

#include "ui/QEVIndexPath.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

class QEVFavoriteModel;

//! "我的收藏": the user's favourites newest first, twenty at a time, each opening its detail;
//! a row's own delete action removes one, the edit mode removes several after a confirmation.
class QEVFavoriteViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 60;
    static constexpr char kReuseIdentifier[] = "favoriteCell";

    explicit QEVFavoriteViewController(QWidget* parent = nullptr);
    ~QEVFavoriteViewController() override;

    QEVFavoriteModel* model() const { return m_model; }
    //! Rows picked in edit mode, in the order they were picked.
    const QList<QEVIndexPath>& selectedIndexPaths() const { return m_selectedIndexPaths; }

    QEVTableView* table() override;
    QEVBarButtonItem* rightBarButtonItem() override;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    bool canEditRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void commitEditingStyle(QEVTableView* tableView, QEVTableViewCellEditingStyle style,
                            const QEVIndexPath& indexPath) override;
    QEVTableViewCellEditingStyle editingStyleForRowAtIndexPath(
        QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didStartLoadMore() override;
    //! The base's, and the loading footer leaves this screen's own table.
    void loadMoreCompleted() override;

    //! Edit mode: selection from empty, "删除" (disabled until a row is picked) and "取消".
    void toggleEdit();
    void toggleCancelEdit();
    //! "删除": the confirmation, then deleteFavorites().
    void queryDelete();
    void deleteFavorites();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void responseFavorites(int pageSize);
    void updateDeleteItem();
    void showEditMarks();

    QEVFavoriteModel* m_model;
    QList<QEVIndexPath> m_selectedIndexPaths;
    QPointer<QEVTableView> m_table;
    QPointer<QEVBarButtonItem> m_deleteItem;
};
