#pragma once

#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewController.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QEVAutoRefreshTimeLabel;
class QEVImageView;
class QEVNoticeModel;
class QLabel;
struct QEVNotice;

//! One comment notice: who wrote it, what they wrote and when, and the topic it is about (its
//! picture or its text) on the right.
class QEVTopicMsgListCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kContentWidth = 180;
    static constexpr qreal kFontSize = 14;
    //! The contact's remark name for a contact other than the user, else the notice's name.
    using AliasLookup = std::function<std::optional<QString>(qint64 userId)>;
    static QString nameFor(const QEVNotice& notice, qint64 ownUserId, const AliasLookup& aliasOf);
    //! 95 while the text height and 40 stay under 60, else the text height and 75.
    static qreal heightForTextHeight(qreal textHeight);
    static qreal heightForCellWithNotice(const QEVNotice& notice);

    explicit QEVTopicMsgListCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    ~QEVTopicMsgListCell() override;
    void updateCellWithNotice(const QEVNotice& notice);

    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* userNameLabel() const { return m_userNameLabel; }
    QLabel* contentLabel() const { return m_contentLabel; }
    QLabel* topicLable() const { return m_topicLable; }
    QEVImageView* topicImageView() const { return m_topicImageView; }
    QEVAutoRefreshTimeLabel* timeLable() const { return m_timeLable; }

protected:
    //! The topic's picture or text keeps to the row's right end.
    void layoutSubviews() override;

private:
    QEVImageView* m_avatarImageView = nullptr;
    QLabel* m_userNameLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    QLabel* m_topicLable = nullptr;
    QEVImageView* m_topicImageView = nullptr;
    QEVAutoRefreshTimeLabel* m_timeLable = nullptr;
};

//! "消息": the class-circle comment notices. Opened from a board's notice bar it shows that
//! board's unread ones (read from then on); from the own personal page, every board's, newest
//! first, ten at a time. Both can clear every comment notice; a tap opens the topic.
class QEVTopicMsgListViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! Every board's notices.
    explicit QEVTopicMsgListViewController(QWidget* parent = nullptr);
    //! The board's unread notices.
    explicit QEVTopicMsgListViewController(qint64 forumId, QWidget* parent = nullptr);
    ~QEVTopicMsgListViewController() override;

    bool isUseForUnRead() const { return m_isUseForUnRead; }
    qint64 forumId() const { return m_forumId; }
    QEVNoticeModel* model() const { return m_model.get(); }

    QEVBarButtonItem* rightBarButtonItem() override;
    QEVTableView* table() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didStartLoadMore() override;

    //! "清空所有消息" under a sheet.
    void goClearMsgAll();

protected:
    void viewDidLoad() override;
    //! The table spans the screen at every size, and the rows with it.
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectModel();

    bool m_isUseForUnRead = false;
    qint64 m_forumId = 0;
    std::unique_ptr<QEVNoticeModel> m_model;
    QPointer<QEVTableView> m_table;
};
