#pragma once

#include "entity/QEVMasterMessage.h"
#include "model/models/QEVConversationSections.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

class QEVConversationListBuilder;
class QEVImageView;
class QEVRedPointView;
class QEVShortcutBarView;
class QEVTopic;

//! The conversation list, root of the campus tab ("校园"): every conversation in sections by
//! day, pinned ones first, with a row for the newest administrator notice among them; above the
//! table the network-error bar and the shortcut bar to the class tools. It keeps the tab's
//! badge, the shortcut badges and the red point over "通讯录" up to date. The list is rebuilt
//! off the main thread on every change of the conversation model.
class QEVMessageViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr char kMessageCellId[] = "messageListMessageCellId";
    static constexpr char kMasterNoticeCellId[] = "masterNoticeMessageCellId";
    static constexpr int kRowHeight = 60;
    static constexpr int kNetErrorBarHeight = 44;
    //! Stored notices read when the screen loads.
    static constexpr int kStoredNoticeLimit = 11;
    //! Conversations read before the screen first shows: several screenfuls of rows.
    static constexpr int kConversationsShownFirst = 40;

    explicit QEVMessageViewController(QWidget* parent = nullptr);
    ~QEVMessageViewController() override;

    //! A tab's first screen has no back item.
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
    //! "通讯录", opening the address book.
    QEVBarButtonItem* rightBarButtonItem() override;
    //! A plain table as large as the screen, rows 60 high.
    QEVTableView* table() override;

    const QList<QEVConversationSection>& sections() const { return m_sections; }
    const QList<QEVMasterMessage>& pushedMasterMessages() const { return m_pushedMasterMessages; }
    bool isShowRedPoint() const { return m_isShowRedPoint; }
    QEVRedPointView* redPointView() const;
    QEVShortcutBarView* shortcutBarView();
    QWidget* netErrorView();
    //! The table's header: the error bar over the shortcut bar.
    QWidget* tableHeaderContainer();
    QEVConversationListBuilder* builder() const { return m_builder; }

    //! Queues one rebuild of the sections.
    void updateUI();
    //! Takes a finished list and reloads the table with it, once no finger holds the table.
    void installSections(const QList<QEVConversationSection>& sections);
    //! The first tab's badge: unread messages plus the three unread tips counters.
    void updateTabdgeValue();
    //! The shortcut badges: notices, homework, performance.
    void updateShortcutBarView();
    //! The menu of a held conversation row: delete, pin or unpin.
    void longPressCellWith(const std::shared_ptr<QEVTopic>& topic);
    void socketConnectStatusChange();
    void appActive();
    void updateUIWithPushedMasterNoticeNotify(const QVariant& object);
    void masterNoticeListNotify(const QVariant& object);
    //! Whether a page of notices (newest first) has one at least as new as the row shows.
    static bool isNewerNoticePage(const QList<QEVMasterMessage>& page,
                                  const QList<QEVMasterMessage>& shown);
    void sendNotice();
    void sendHomeWork();
    void goPerformanceView();
    void goCourseTableView();
    void goContactsView();

    //! The pull: every conversation whose newest messages have not come yet is asked for again.
    void didStartRefresh() override;

    int numberOfSectionsInTableView(QEVTableView* tableView) override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    bool canEditRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void commitEditingStyle(QEVTableView* tableView, QEVTableViewCellEditingStyle style,
                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;
    void viewWillLayoutSubviews() override;

private:
    void addKVO();
    void installTableHeader();
    void showRedPointForApplyCount();
    const QEVConversationRow* rowAt(const QEVIndexPath& indexPath) const;

    QList<QEVConversationSection> m_sections;
    QList<QEVMasterMessage> m_pushedMasterMessages;
    bool m_isShowRedPoint = false;
    QPointer<QEVTableView> m_table;
    QPointer<QEVRedPointView> m_redPointView;
    QPointer<QEVShortcutBarView> m_shortcutBarView;
    QPointer<QWidget> m_netErrorView;
    QPointer<QWidget> m_headerView;
    QEVConversationListBuilder* m_builder;
};
