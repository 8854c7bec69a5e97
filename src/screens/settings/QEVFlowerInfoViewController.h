#pragma once

#include "ui/QEVTableViewController.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QEVReplyWait;

//! The red flowers a parent's child was given, newest first as the service sends them, in pages
//! of twenty that follow as the list is scrolled to its end. Nothing is kept locally.
class QEVFlowerInfoViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    struct Record {
        QString text;
        QDateTime time;
    };

    //! Index of the first record of page `page` (from 1).
    static qint32 positionOfPage(qint32 page) { return page * kPageSize - kPageSize; }
    //! Whether a page of `count` records leaves the list open for more.
    static bool pageKeepsLoadMore(int count) { return count > kPageSize - 1; }

    explicit QEVFlowerInfoViewController(qint64 parentId, QWidget* parent = nullptr);
    ~QEVFlowerInfoViewController() override;

    qint64 parentId() const { return m_parentId; }
    //! The next page to ask for.
    qint32 page() const { return m_page; }
    bool isLoading() const { return m_isLoading; }
    const QList<Record>& modelArray() const { return m_modelArray; }

    //! Asks for page `page`.
    void requestRecords();
    void didStartLoadMore() override;

    QEVTableView* table() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void safflowerRecordsNotify(const QStringList& texts, const QList<QDateTime>& dates);
    void safflowerRecordsFailed(const QString& text);

    qint64 m_parentId;
    qint32 m_page = 1;
    QList<Record> m_modelArray;
    bool m_isLoading = false;
    QPointer<QEVTableView> m_table;
    //! The page asked for waits for the service's answer.
    QEVReplyWait* m_pageWait = nullptr;
};
