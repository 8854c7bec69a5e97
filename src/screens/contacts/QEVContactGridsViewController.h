#pragma once

#include "ui/QEVAvatarGridView.h"
#include "ui/QEVTableViewController.h"

#include <QList>

#include <memory>

class QEVContactUser;
class QEVTopic;

//! All participants of one conversation as a grid of avatars with their remark names, four to a
//! line; an avatar opens that contact's profile. It follows the open conversation when that
//! changes or a remark name changes, and goes back when the conversation is gone.
class QEVContactGridsViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr char kGridIdentifier[] = "GridIdentifier";
    static constexpr qreal kChatDetailLayoutCellAvatarIndent = 8;
    //! The avatar side on a screen `screenWidth` wide: four avatars and five indents fill it.
    static qreal kChatDetailLayoutCellAvatarImageSize(qreal screenWidth);
    //! The height of one line of the grid.
    static qreal kChatDetailLayoutCellAvatarSizeHeight(qreal screenWidth);
    static QEVAvatarGridMetrics gridMetrics(qreal screenWidth);

    //! The address book's contacts for the ids, in order; null where it holds none.
    static QList<std::shared_ptr<QEVContactUser>> participants(const QList<qint64>& userIds);
    //! How a participant shows in a grid: small avatar, the public or the default placeholder,
    //! the remark name; a missing one shows the default placeholder and no name.
    static QEVAvatarGridView::Item gridItem(const std::shared_ptr<QEVContactUser>& contact);

    //! Without a topic the screen shows an empty grid and follows nothing.
    explicit QEVContactGridsViewController(std::shared_ptr<QEVTopic> topic,
                                           QWidget* parent = nullptr);
    ~QEVContactGridsViewController() override;

    std::shared_ptr<QEVTopic> topic() const { return m_topic; }
    //! The grid of the row while it is on screen, else null.
    QEVAvatarGridView* gridView() const { return m_grid; }
    //! Takes the open conversation again and reloads; goes back when there is none.
    void updateView();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    qreal heightForHeaderInSection(QEVTableView* tableView, int section) override { return 0; }

protected:
    void viewDidLoad() override;

private:
    void avatarButtonClicked(int index);

    std::shared_ptr<QEVTopic> m_topic;
    QList<std::shared_ptr<QEVContactUser>> m_contacts;
    QPointer<QEVAvatarGridView> m_grid;
};
