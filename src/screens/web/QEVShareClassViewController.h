#pragma once

#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewController.h"

#include <QList>

#include <functional>
#include <memory>

struct QEVForum;
class QLabel;
class QPushButton;

//! A tick row of the class picker: the whole row is one button that flips the tick.
class QEVShareClassCell : public QEVTableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "kShareCellIdentifier";
    static constexpr int kHeight = 55;

    explicit QEVShareClassCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier),
                               QWidget* parent = nullptr);
    static int hightForShareClassCell() { return kHeight; }

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* checkImageView() const { return m_checkImageView; }
    QPushButton* selectButton() const { return m_selectButton; }
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);
    //! Told the new tick after every tap.
    void setCheckedBlock(std::function<void(bool checked)> block) { m_checkedBlock = std::move(block); }
    //! The button's action: flips the tick and reports it.
    void selectedCell();

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    QLabel* m_nameLabel;
    QLabel* m_checkImageView;
    QPushButton* m_selectButton;
    bool m_isChecked = false;
    std::function<void(bool)> m_checkedBlock;
};

//! "选择班级": ticks the class boards a link is shared to, "全部" first, with a summary of the
//! choice; "完成" hands the ticked boards back. The ticks live on the shared board records and
//! start cleared at every appearance.
class QEVShareClassViewController : public QEVTableViewController {
    Q_OBJECT
public:
    using ForumList = QList<std::shared_ptr<QEVForum>>;
    static constexpr int kFooterHeight = 60;
    static constexpr int kBarHeight = 30;

    explicit QEVShareClassViewController(QWidget* parent = nullptr);

    //! The summary of the ticked boards: empty for none, the first board's whole name (its
    //! class's name) for one ("%1全部一个班级" when it is every board), else "%1...等%2个班级".
    static QString summaryText(const ForumList& ticked, bool allSelected);

    const ForumList& forumClasses() const { return m_forumClasses; }
    const ForumList& selectedClasses() const { return m_selectedClasses; }
    bool isAllSelected() const { return m_isAllSelected; }
    void setSelectedBlock(std::function<void(const ForumList&)> block)
    {
        m_selectedBlock = std::move(block);
    }
    QLabel* selectedLabel();
    QPushButton* confirmButton();

    //! A row's new tick: row 0 ("全部") ticks or unticks every board, row n board n - 1.
    void updateSelectedClassWithState(bool checked, const QEVIndexPath& indexPath);
    void updateSelectedLabel();
    //! "完成": hands over the ticked boards and closes the picker.
    void confirmButtonPressed();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    QEVTableView* table() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeFooter();

    ForumList m_forumClasses;
    ForumList m_selectedClasses;
    bool m_isAllSelected = false;
    std::function<void(const ForumList&)> m_selectedBlock;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_selectedView;
    QPointer<QLabel> m_selectedLabel;
    QPointer<QPushButton> m_confirmButton;
};
