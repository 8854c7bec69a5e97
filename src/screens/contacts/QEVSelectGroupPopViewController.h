#pragma once

#include "entity/QEVContactGroup.h"
#include "entity/QEVParentClassInfo.h"
#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"

#include <QList>
#include <QPointer>

class QEVSelectGroupPopViewCell;

//! A pop-down list hanging from the top right corner of its host's content, choosing one of the
//! address book's class groups (role 1) or one of the child's classes (any other role). One entry
//! is always marked; a choice moves the mark and tells the host, which closes the list itself.
//! The host adds this screen's view into its own once and binds a bar button to toggleHisView();
//! the layer spans the host's width at every size, the list flush with its right edge and a name
//! too long for the list cut with "…".
class QEVSelectGroupPopViewController : public QEVViewController,
                                        public QEVTableViewDataSource,
                                        public QEVTableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kLayerHeight = 480;
    static constexpr int kRowHeight = 40;
    static constexpr int kMaxWidth = 150;
    static constexpr int kAnimationMsec = 300;

    explicit QEVSelectGroupPopViewController(qint8 role, QWidget* parent = nullptr);
    ~QEVSelectGroupPopViewController() override;

    qint8 role() const { return m_role; }
    void setRole(qint8 role) { m_role = role; }
    //! The entries of the teacher role, in the host's order; the list's width follows them.
    void setGroups(const QList<QEVContactGroupPtr>& groups);
    //! The entries of the other roles.
    void setGroups(const QList<QEVParentClassInfo>& classes);
    const QList<QEVContactGroupPtr>& groups() const { return m_groups; }
    const QList<QEVParentClassInfo>& parentClasses() const { return m_parentClasses; }
    //! The marked row; new entries keep it.
    qint64 selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(qint64 index) { m_selectedIndex = index; }
    QEVTableView* table();

    //! Opens the list when it is closed, else closes it.
    void toggleHisView();
    void hideHisView();
    bool isOpen() const { return !isHidden(); }
    //! The layer's opacity: 1 from creation, so only a later opening fades in.
    qreal alpha() const { return m_alpha; }

    //! The list's width for these names: the widest of them and of "全部联系人" in bold 13, plus
    //! room for the check, at most kMaxWidth.
    static int listWidth(const QStringList& names);
    //! Chooses the row of a cell whose check was tapped.
    void checkCell(QEVSelectGroupPopViewCell* cell);

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

Q_SIGNALS:
    void updateUIWithSelectedGroup(const QEVContactGroupPtr& group);
    void updateUIWithSelectedParentClass(const QEVParentClassInfo& parentClass);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int entryCount() const;
    void fitWidth(const QStringList& names);
    //! The list and its frame at the layer's right edge, as wide as the names need.
    void placeList();
    void choose(int row);
    void setAlpha(qreal alpha);
    void setTableHeight(int height);

    qint8 m_role;
    QList<QEVContactGroupPtr> m_groups;
    QList<QEVParentClassInfo> m_parentClasses;
    qint64 m_selectedIndex = 0;
    qreal m_alpha = 1;
    int m_listWidth = kMaxWidth;
    QPointer<QEVTableView> m_table;
    QWidget* m_border = nullptr;
};
