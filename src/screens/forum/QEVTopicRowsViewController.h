#pragma once

#include "ui/QEVTableViewController.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QEVImageView;
class QEVTopicActionsController;
class QEVTopicModel;
class QEVTopicRowsDataSource;
class QImage;

//! A class-circle screen whose table lists topic rows under a cover (a board's feed, a personal
//! page): the rows come from its data source, taps beside them go to its actions controller, and
//! a new cover is encoded away from the screen's thread before it is sent.
class QEVTopicRowsViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVTopicRowsViewController(QWidget* parent = nullptr);
    ~QEVTopicRowsViewController() override;

    QEVTopicModel* topicModel() const { return m_topicModel.get(); }
    QEVTopicActionsController* actions() const { return m_actions; }

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;
    void didStartRefresh() override;
    void didStartLoadMore() override;

protected:
    //! The cover's bytes for the server, written to `path` in a form this device shows.
    using CoverEncoder = std::optional<QByteArray> (*)(const QImage& picture, const QString& path);
    //! What the screen does with a cover encoded: records it and sends the bytes.
    using CoverEncoded =
        std::function<void(const QImage& picture, const QString& path, const QByteArray& bytes)>;

    //! The subclass's rows and actions, set once in its constructor after its model.
    void setRows(QEVTopicRowsDataSource* rows, QEVTopicActionsController* actions);
    //! The plain table on `background`, as large as the screen, with the header on top and the
    //! actions' bar keeping its rows in sight.
    QEVTableView* makeTopicTable(const QColor& background);
    //! Encodes the picture on a worker thread into a new file of the media cache; back here,
    //! while the screen stands, shows it on the cover and hands it to `encoded`, or tells the
    //! parent the picture could not be used.
    void encodeNewCover(const QImage& picture, CoverEncoder encode, CoverEncoded encoded);
    //! The cover's picture view, when it has been made.
    virtual QEVImageView* coverView() const = 0;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    std::unique_ptr<QEVTopicModel> m_topicModel;
    QEVTopicActionsController* m_actions = nullptr;
    QPointer<QEVTableView> m_table;

private:
    QEVTopicRowsDataSource* m_rows = nullptr;
};
