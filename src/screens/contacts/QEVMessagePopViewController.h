#pragma once

#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"

#include <QList>
#include <QPixmap>

#include <functional>

//! A drop-down menu of icon-and-text rows hanging from the top edge of its host's content, at
//! the left or the right side. The host adds this screen's view into its own once, binds a bar
//! button to toggleHisView() and hears the chosen row through popBlock. A touch outside the
//! list closes it.
class QEVMessagePopViewController : public QEVViewController,
                                    public QEVTableViewDataSource,
                                    public QEVTableViewDelegate {
    Q_OBJECT
public:
    struct Item {
        QString text;
        QPixmap icon;
    };
    using PopBlock = std::function<void(int row)>;
    static constexpr int kMenuWidth = 140;
    static constexpr int kRowHeight = 44;
    static constexpr int kAnimationMsec = 300;

    //! position 1 hangs the menu at the left edge, any other value at the right edge.
    explicit QEVMessagePopViewController(int position, QWidget* parent = nullptr);
    ~QEVMessagePopViewController() override;

    int position() const { return m_position; }
    QList<Item> dataSource() const { return m_dataSource; }
    void setDataSource(const QList<Item>& items);
    void setPopBlock(PopBlock block) { m_popBlock = std::move(block); }
    QEVTableView* table();

    //! Opens the menu when it is closed, else closes it.
    void toggleHisView();
    void hideHisView();
    bool isOpen() const { return !isHidden(); }

    //! Where the list lies in the menu's view with `rows` rows showing (0 when closed).
    static QRect tableFrame(int position, int rows, int screenWidth);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setTableRows(qreal rows);

    int m_position;
    QList<Item> m_dataSource;
    PopBlock m_popBlock;
    QPointer<QEVTableView> m_table;
    QWidget* m_border = nullptr;
};
