#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <memory>

class QEVTopic;
class QLineEdit;

//! Renames a conversation on this phone only ("修改会话名称"): one field of at most ten
//! characters, saved with "确定".
class QEVModifyTopicTitleViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kMaxTitleLength = 10;

    explicit QEVModifyTopicTitleViewController(std::shared_ptr<QEVTopic> topic,
                                               QWidget* parent = nullptr);
    ~QEVModifyTopicTitleViewController() override;

    std::shared_ptr<QEVTopic> topic() const { return m_topic; }
    //! Made on first use, holding the conversation's full title.
    QLineEdit* textField();
    //! Stores the new name and goes back; an empty or invalid name is refused with an alert.
    void goSave();

    QEVBarButtonItem* rightBarButtonItem() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 1; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(QEVScrollView* scrollView) override;

    //! The name a conversation is renamed from: a custom group's own name where the list shows
    //! it shortened, else the conversation's title.
    static QString fullTitle(const QEVTopic& topic);

protected:
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<QEVTopic> m_topic;
    QPointer<QLineEdit> m_textField;
};
