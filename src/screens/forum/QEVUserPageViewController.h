#pragma once

#include "screens/forum/QEVTopicRowsViewController.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <optional>

class QEVImageView;
class QEVTopicActionsController;
class QEVTopicModel;
class QEVUserPageDataSource;
class QEVUserPageListCell;
class QLabel;
class QPushButton;
struct QEVForumTopic;

//! One member's page of the class circle ("我的空间" for the signed-in user): a cover with the
//! avatar and name, then that member's topics from all the user's boards, newest first, ten at a
//! time. The owner can change the cover and reach the notice list; people tapped on it open
//! their own pages on top.
class QEVUserPageViewController : public QEVTopicRowsViewController {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 190;
    static QString emptyMessage(bool isLoginUser);
    //! Paging stays on while the list (after a refresh) or the new page holds more than 9.
    static bool offersMoreAfter(qint64 topicCount) { return topicCount > 9; }

    explicit QEVUserPageViewController(qint64 userId, QWidget* parent = nullptr);
    ~QEVUserPageViewController() override;

    qint64 userId() const { return m_userId; }
    bool isLoginUser() const { return m_isLoginUser; }
    QEVUserPageDataSource* dataSource() const { return m_dataSource.get(); }
    QEVImageView* headBgImageView() const { return m_headBgImageView; }
    QEVImageView* avatarImageView() const { return m_avatarImageView; }
    QLabel* userNameLabel() const { return m_userNameLabel; }
    QLabel* meLabel() const { return m_meLabel; }
    QPushButton* coverButton() const { return m_coverButton; }
    QPushButton* avatarButton() const { return m_avatarButton; }

    //! The own page's more button: the notice list of every board.
    QEVBarButtonItem* rightBarButtonItem() override;
    QEVTableView* table() override;
    QWidget* headerView() override;

    //! A tap on the cover: the own page offers a new picture.
    void changeHeaderBg();
    //! Shows the picked picture at once and sends it once encoded on a worker thread.
    void setNewCover(const QImage& picture);
    //! A tap on the avatar: the child profile (own page) or the contact's profile.
    void goUserContact();
    void goMsgListPage();
    //! Every row built anew from the model.
    void rebuild();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    QEVImageView* coverView() const override;

private:
    void connectModel();
    void connectCell(QEVUserPageListCell* cell);
    void profileArrived();
    void refreshed();
    void loadedMore(qsizetype pageSize);
    //! A browse the server refused or never answered: the wait and the pull end.
    void browseFailed(const QString& text);
    void coverAccepted();
    void coverRefused(const QString& text);

    qint64 m_userId;
    bool m_isLoginUser;
    std::unique_ptr<QEVUserPageDataSource> m_dataSource;
    QWidget* m_header = nullptr;
    QEVImageView* m_headBgImageView = nullptr;
    QPushButton* m_coverButton = nullptr;
    QEVImageView* m_avatarBgImageView = nullptr;
    QEVImageView* m_avatarImageView = nullptr;
    QPushButton* m_avatarButton = nullptr;
    QLabel* m_userNameLabel = nullptr;
    QLabel* m_meLabel = nullptr;
    //! The cover the server holds, put back when it refuses a change: the profile's address,
    //! or the picture of the last change it took.
    QString m_shownCover;
    QPixmap m_acceptedCover;
    //! Pictures sent and not yet answered, oldest first.
    QList<QPixmap> m_pendingCovers;
    //! The last browse failed: its text stands instead of the empty-page message.
    //! Why the refresh under way could not reach the server (empty while it did).
    QString m_browseFailure;
};
