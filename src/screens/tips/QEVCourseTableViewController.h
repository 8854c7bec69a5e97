#pragma once

#include "entity/QEVParentClassInfo.h"
#include "screens/tips/QEVCourseTableRules.h"
#include "ui/QEVTableViewController.h"

#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QEVReplyWait;
class QEVSelectGroupPopViewController;
class XButton;

//! "课程表": the weekly course table of one of the parent's classes, one day at a time under a
//! date line and seven day buttons; it opens on today and the first class, and the class is
//! changed in a pop-down behind the right bar button. A table that could not be loaded (no
//! connection, no answer in time, a refusal, a reply that cannot be read) shows empty with a note
//! under the day buttons that says why; a class's table never shows another class's lessons.
//! It also carries a pop-up that renames one lesson and saves the whole table, which no row
//! opens.
class QEVCourseTableViewController : public QEVTableViewController {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr int kHeaderHeight = 100;
    //! The line under the day buttons that says why no table shows.
    static constexpr int kNoteHeight = 30;
    //! Said for a reply whose table cannot be read.
    static constexpr char kUnreadableText[] = "课程表数据有误，无法显示";
    static constexpr int kCancelTag = 10001;
    static constexpr int kConfirmTag = 10002;

    //! Reads the parent's classes from the store and listens for the table's replies.
    explicit QEVCourseTableViewController(QWidget* parent = nullptr);
    ~QEVCourseTableViewController() override;

    //! The day shown, 1 Monday ... 7 Sunday.
    int currentDay() const { return m_currentDay; }
    //! The class whose table is shown; 0 without classes.
    qint64 currentClassId() const { return m_currentClassId; }
    const QList<QEVParentClassInfo>& classes() const { return m_classes; }
    //! The table shown: 7 days of 9 names, or empty when the server's table has no entries.
    const QEVCourseTable& courses() const { return m_courses; }
    //! The class pop-down, made on first use.
    QEVSelectGroupPopViewController* selectPopViewController();
    //! The day button with that tag (1-7), once the header is built.
    QPushButton* dayButton(int tag) const;
    QLabel* dateLabel() const { return m_dateLabel; }
    //! Why the class's table does not show; empty while it does (or is being asked for).
    QString noteText() const;

    //! Shows the day of the button's tag.
    void selectButton(int tag);
    //! Recolours the day buttons and reloads the rows.
    void updateUI();
    //! The pop-down's choice: retitles the right button and asks for that class's table under
    //! the waiting HUD.
    void updateUIWithSelectedParentClass(const QEVParentClassInfo& parentClass);

    //! Opens the rename pop-up for the row, its field empty and focused.
    void showPopViewIndexPath(const QEVIndexPath& indexPath);
    void hidePopView();
    //! The pop-up's buttons: cancel closes it; confirm also renames the lesson and saves.
    void modifyCourse(int tag);
    //! Renames one lesson (day index 0-6, lesson 0-8) and sends the whole table (0x1129).
    void courseTableUpdateWithWeekday(int dayIndex, int index, const QString& courseName);
    QWidget* popBgView();
    QLineEdit* modifyCourseTextField();
    XButton* confirmButton();

    QEVTableView* table() override;
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    //! Selecting a lesson does nothing.
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override {}

protected:
    void viewDidLoad() override;
    QWidget* headerView() override;
    QEVBarButtonItem* rightBarButtonItem() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVBarButtonItem* classItem(const QString& className);
    void sendSearch();
    void courseTableSearch(const QVariant& object);
    void courseTableUpdate();
    void courseTableResponseWithErrorMsg(const QString& text);
    //! An edit the service did not save: the lessons it holds show again, and `text` says why
    //! (empty when that was said).
    void courseTableNotSaved(const QString& text);
    //! The chosen class's table could not be loaded: its lessons empty (unless `keepShown` and
    //! what shows is that class's), and `text` under the day buttons.
    void showNotLoaded(const QString& text, bool keepShown = false);
    //! Sets the note under the day buttons; an empty text takes it away.
    void setNote(const QString& text);

    int m_currentDay = 1;
    qint64 m_currentClassId = 0;
    QList<QEVParentClassInfo> m_classes;
    QEVCourseTable m_courses;
    //! The class whose lessons m_courses holds; 0 when it holds none.
    qint64 m_coursesClassId = 0;
    QEVReplyWait* m_searchWait = nullptr;
    //! An edit sent and not answered yet, and the lessons as they were before it.
    QEVReplyWait* m_updateWait = nullptr;
    QEVCourseTable m_coursesBeforeEdit;
    //! The bar width the class button's name was cut for; 0 before the button was made.
    int m_classButtonBarWidth = 0;
    QLabel* m_noteLabel = nullptr;
    QEVIndexPath m_currentIndexPath;
    QPointer<QEVTableView> m_table;
    QPointer<QWidget> m_header;
    QLabel* m_dateLabel = nullptr;
    QList<QPushButton*> m_dayButtons;
    QEVSelectGroupPopViewController* m_selectPopViewController = nullptr;
    QPointer<QWidget> m_popBgView;
    QLineEdit* m_modifyCourseTextField = nullptr;
    XButton* m_confirmButton = nullptr;
};
