/*
 * Shows one class's weekly lessons a day at a time, working from a single in-memory week,
 * m_courses, tagged with its owner in m_coursesClassId. Choosing a class sets m_currentClassId and
 * sends a search; the answer comes back through the notification centre, or as a failure from
 * m_searchWait, and is checked against the chosen class before it replaces the week. Choosing a
 * day only changes which column the rows read. An edit changes the week at once, keeps the earlier
 * one in m_coursesBeforeEdit, sends the whole table, and then either searches again or puts the
 * earlier week back. The header, table and pop-ups are built on first use, so code that may run
 * early tests the members instead of calling the getters.
 */
#include "screens/tips/QEVCourseTableViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSchoolRequests.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVReplyWait.h"
#include "protocol/settings/QEVCourseTableSearchProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVLayoutView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"
#include "ui/XButton.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

using namespace QEVCourseTableRules;

namespace {

// The name the cell is registered under in table() and dequeued by in cellForRowAtIndexPath; the
// two must agree.
const QString kCellIdentifier = QStringLiteral("scheduleCellIdentifier");
constexpr int kParentClassRole = 2;
// The day buttons start at y 50, so this height makes them end exactly at kHeaderHeight (100),
// where the note begins.
constexpr int kDayButtonHeight = 50;
constexpr int kPopWidth = 280;
constexpr int kPopHeight = 180;

// Gives the complete style for either state, since setting a style sheet replaces the earlier one.
QString dayButtonStyle(bool chosen) {
    return QStringLiteral("QPushButton { background: %1; color: black; border: none; }")
        .arg(chosen ? QStringLiteral("rgb(53,142,255)") : QStringLiteral("rgb(246,246,246)"));
}

// The dimmed layer of the pop-up: a tap closes it.
class TapLayer : public QWidget {
public:
    TapLayer(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        // A plain widget paints its palette's window colour only with auto-fill on; alpha 128 of
        // 255 leaves the screen behind about half visible.
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(0, 0, 0, 128));
        setPalette(palette);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QWidget::mouseReleaseEvent(event);
        m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A lesson row: the numbered title at the left, the course name at the right, laid out again
// for each name so a long one is not cut to the width of the one before.
class LessonCell : public QEVTableViewCell {
public:
    explicit LessonCell(const QString& identifier)
        : QEVTableViewCell(Style::Value1, identifier) {
        setSelectionStyle(SelectionStyle::None);
    }
    void setLesson(const QString& title, const QString& name) {
        textLabel()->setText(title);
        detailTextLabel()->setText(name);
        // The texts alone do not move the labels of a reused cell, so the layout is run by hand
        // after both are set.
        layoutSubviews();
    }
};

// The class name on the right bar button, cut with "…" where it would take the room the
// centred title needs on a bar of that width.
QString classButtonTitle(const QString& className, const QString& title, int barWidth) {
    constexpr int kBarEdge = 10 + 4;    // the bar's margin and gap beside an item
    constexpr int kButtonExtra = 16;    // a title button's padding and frame, both sides
    const int titleWidth =
        QFontMetrics(QEVAppStyle::boldSystemFont(20)).horizontalAdvance(title) + 16;
    // A centred title leaves the same room on both sides, so one side gets half the rest. With a
    // bar of 320 and a titleWidth of 76, (320 - 76) / 2 = 122, less 14 and 16 leaves 92 pixels for
    // the name. A title too wide for the bar gives 0, not a negative width.
    const int room = std::max(0, (barWidth - titleWidth) / 2 - kBarEdge - kButtonExtra);
    return QFontMetrics(QEVAppStyle::systemFont(16)).elidedText(className, Qt::ElideRight, room);
}

// Where the pop-up's panel sits on a screen of that height.
int popTop(int screenHeight) {
    if (screenHeight <= 480)
        return 50;
    // Centres the panel in what is left under 20 + 44 pixels of bars: a height of 667 gives (667 -
    // 64 - 180) / 2 = 211, and 568 gives 162, raised by 30 to 132.
    const int top = (screenHeight - 20 - 44 - kPopHeight) / 2;
    return screenHeight == 568 ? top - 30 : top;
}

} // namespace

QEVCourseTableViewController::QEVCourseTableViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_courses(emptyTable()) {
    setTitle(QStringLiteral("课程表"));
    m_classes = QEVSQLiteHandler::handler().queryParentInfo();
    // Without classes the id stays 0 and rightBarButtonItem makes no button.
    if (!m_classes.isEmpty())
        m_currentClassId = m_classes.first().classId;
    const auto name = [](const char* n) { return QString::fromLatin1(n); };
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // This name carries either a decoded reply or a refusal text; courseTableSearch tells them
    // apart by the variant's type.
    center->observe(name(QEVNotifyCourseTableSearchNotify), this,
                    [this](const QVariant& object) { courseTableSearch(object); });
    center->observe(name(QEVNotifyCourseTableSearchErrorNotify), this,
                    [this](const QVariant& object) {
                        courseTableResponseWithErrorMsg(object.toString());
                    });
    center->observe(name(QEVNotifyCourseTableUpdateNotify), this,
                    [this](const QVariant&) { courseTableUpdate(); });
    center->observe(name(QEVNotifyCourseTableUpdateErrorNotify), this,
                    [this](const QVariant& object) { courseTableNotSaved(object.toString()); });
    m_searchWait = new QEVReplyWait(this);
    connect(m_searchWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        hideWait();
        // The note must be set before the message is shown, because the message is read back
        // through noteText(). Lessons already shown stay if they belong to the chosen class.
        showNotLoaded(text.isEmpty() ? QString::fromUtf8(QEVReplyWait::kNotConnectedText) : text,
                      true);
        showErrorMessage(noteText());
    });
    m_updateWait = new QEVReplyWait(this);
    connect(m_updateWait, &QEVReplyWait::failed, this,
            &QEVCourseTableViewController::courseTableNotSaved);
}

QEVCourseTableViewController::~QEVCourseTableViewController() {
    // The table calls back into this object for its rows, so it is cut off before the object's
    // members go.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    // The pop-up lies on the window, not on this screen.
    if (m_popBgView)
        m_popBgView->deleteLater();
}

QEVTableView* QEVCourseTableViewController::table() {
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setBackgroundColor(Qt::white);
        // Registered before the header is built, because headerView() ends in updateUI(), which
        // reloads the table.
        m_table->registerClass(kCellIdentifier,
                               [](const QString& id) { return new LessonCell(id); });
        m_table->setTableHeaderView(headerView());
    }
    return m_table;
}

// Builds the header once and returns the same widget afterwards. Besides the table, setNote()
// calls it to be sure the note label exists, so it can run before there is a table.
QWidget* QEVCourseTableViewController::headerView() {
    if (m_header)
        return m_header;
    auto* header = new QEVLayoutView(this);
    m_header = header;
    m_header->resize(QEVWindow::screenSize().width(), kHeaderHeight);
    const QDate today = QEVClock::now().date();
    m_dateLabel = new QLabel(dateLine(today), m_header);
    m_dateLabel->setFont(QEVAppStyle::systemFont(15));
    m_dateLabel->setAlignment(Qt::AlignCenter);
    m_dateLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    m_noteLabel = new QLabel(m_header);
    m_noteLabel->setFont(QEVAppStyle::systemFont(14));
    m_noteLabel->setAlignment(Qt::AlignCenter);
    m_noteLabel->setStyleSheet(
        QStringLiteral("color: rgb(150, 150, 150); background: transparent;"));
    m_noteLabel->hide();
    const QStringList titles = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                QStringLiteral("日")};
    for (int i = 0; i < kDays; ++i) {
        auto* button = new QPushButton(titles.at(i), m_header);
        // Tags count from 1 to match m_currentDay; the click handler takes its own copy of the
        // tag.
        const int tag = i + 1;
        button->setProperty("tag", tag);
        connect(button, &QPushButton::clicked, this, [this, tag] { selectButton(tag); });
        m_dayButtons << button;
    }
    // The date line spans the header and the seven days share its width.
    header->setLayoutSubviews([this](const QSize& size) {
        const int width = size.width();
        m_dateLabel->setGeometry(20, 10, width - 40, 30);
        // Placed just below the normal header height, so there is room for it only after setNote()
        // has made the header taller.
        m_noteLabel->setGeometry(20, kHeaderHeight, width - 40, kNoteHeight);
        for (int i = 0; i < m_dayButtons.size(); ++i) {
            // Each edge is computed from the full width, so rounding leaves no gap and the last
            // button ends at the right edge. A width of 320 gives edges 0, 45, 91, 137, 182, 228,
            // 274 and 320.
            const int left = width * i / kDays;
            m_dayButtons.at(i)->setGeometry(left, 50, width * (i + 1) / kDays - left,
                                            kDayButtonHeight);
        }
    });
    // The screen opens on today's column.
    m_currentDay = dayOfDate(today);
    // Needs the buttons and m_currentDay in place, as it colours the button whose tag equals the
    // day.
    updateUI();
    return m_header;
}

// Tag 1 is index 0; a tag out of range, or a header not built yet, gives null.
QPushButton* QEVCourseTableViewController::dayButton(int tag) const {
    return m_dayButtons.value(tag - 1, nullptr);
}

QEVBarButtonItem* QEVCourseTableViewController::classItem(const QString& className) {
    QPointer<QEVCourseTableViewController> self = this;
    // Remembers the width the name was cut for, so that resizeEvent() can tell when the cut is out
    // of date.
    m_classButtonBarWidth = QEVWindow::screenSize().width();
    const QString shown = classButtonTitle(className, title(), m_classButtonBarWidth);
    // The handler holds a guarded pointer, so a tap does nothing once the screen is gone.
    return UtilsUI::buttonItemWithTitle(shown, this, [self] {
        if (self)
            self->selectPopViewController()->toggleHisView();
    });
}

QEVBarButtonItem* QEVCourseTableViewController::rightBarButtonItem() {
    if (m_classes.isEmpty())
        return nullptr;
    return classItem(m_classes.first().className);
}

QEVSelectGroupPopViewController* QEVCourseTableViewController::selectPopViewController() {
    if (!m_selectPopViewController) {
        // Made once and kept. It gets the classes and its connection before its view is loaded.
        m_selectPopViewController = new QEVSelectGroupPopViewController(kParentClassRole, this);
        m_selectPopViewController->setGroups(m_classes);
        connect(m_selectPopViewController,
                &QEVSelectGroupPopViewController::updateUIWithSelectedParentClass, this,
                &QEVCourseTableViewController::updateUIWithSelectedParentClass);
        m_selectPopViewController->loadViewIfNeeded();
    }
    return m_selectPopViewController;
}

void QEVCourseTableViewController::viewDidLoad() {
    QEVTableViewController::viewDidLoad();
    table()->show();
    // The pop-down lies over the table, hidden until the right button opens it.
    selectPopViewController()->raise();
    // Sent last, when the table and pop-down exist. Unlike a change of class, this first search
    // does not put up the waiting HUD.
    sendSearch();
}

void QEVCourseTableViewController::resizeEvent(QResizeEvent* event) {
    // A resize can come before the table is made, so the member is tested; calling table() here
    // would build it.
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
    // The class name is cut again for the bar's new width.
    if (m_classButtonBarWidth != 0 && m_classButtonBarWidth != QEVWindow::screenSize().width()) {
        for (const QEVParentClassInfo& parentClass : std::as_const(m_classes)) {
            if (parentClass.classId == m_currentClassId) {
                setNavigationRightItem(classItem(parentClass.className));
                break;
            }
        }
    }
}

void QEVCourseTableViewController::sendSearch() {
    // Asks for whichever class is current, so m_currentClassId must be set first. The outcome
    // arrives later in courseTableSearch(), or through the wait's failed signal.
    m_searchWait->start(QEVMessageHandler::handler()->schoolRequests().courseTableSearchWithClassId(m_currentClassId));
}

QString QEVCourseTableViewController::noteText() const {
    // isHidden() is true only for a label hidden itself, while isVisible() would also be false
    // when a parent is not shown yet. The note can therefore be read before the screen appears.
    return m_noteLabel && !m_noteLabel->isHidden() ? m_noteLabel->text() : QString();
}

void QEVCourseTableViewController::setNote(const QString& text) {
    headerView();
    // An unchanged note returns without a reload, so callers that also changed the lessons reload
    // the table themselves.
    if (noteText() == text)
        return;
    m_noteLabel->setText(text);
    m_noteLabel->setVisible(!text.isEmpty());
    // The table takes the header's new height.
    m_header->resize(m_header->width(), kHeaderHeight + (text.isEmpty() ? 0 : kNoteHeight));
    if (m_table)
        m_table->reloadData();
}

void QEVCourseTableViewController::showNotLoaded(const QString& text, bool keepShown) {
    // With keepShown, lessons stay only if their owner is the chosen class: owner 5 and choice 5
    // keeps them, owner 5 and choice 7 clears them. An owner of 0 marks a week that belongs to no
    // class.
    if (!keepShown || m_coursesClassId != m_currentClassId) {
        m_courses = emptyTable();
        m_coursesClassId = 0;
    }
    setNote(text);
    // Needed even after setNote(), which skips its reload when the same text is already up.
    if (m_table)
        m_table->reloadData();
}

void QEVCourseTableViewController::selectButton(int tag) {
    // No request is needed, as m_courses already holds all seven days.
    m_currentDay = tag;
    updateUI();
}

void QEVCourseTableViewController::updateUI() {
    for (QPushButton* button : std::as_const(m_dayButtons))
        button->setStyleSheet(dayButtonStyle(button->property("tag").toInt() == m_currentDay));
    if (m_table)
        m_table->reloadData();
}

void QEVCourseTableViewController::updateUIWithSelectedParentClass(
    const QEVParentClassInfo& parentClass) {
    selectPopViewController()->hideHisView();
    setNavigationRightItem(classItem(parentClass.className));
    // Set before the owner check and before sendSearch(), which both read it. Choosing the same
    // class again keeps its lessons on screen while they are fetched anew.
    m_currentClassId = parentClass.classId;
    // Until its own answer comes the class shows no lessons, never the last class's.
    if (m_coursesClassId != m_currentClassId) {
        m_courses = emptyTable();
        m_coursesClassId = 0;
    }
    setNote(QString());
    if (m_table)
        m_table->reloadData();
    showWait();
    sendSearch();
}

int QEVCourseTableViewController::numberOfRowsInSection(QEVTableView*, int) {
    // The count does not depend on the data: with an empty table the nine numbered rows remain and
    // lessonName() gives "" for each.
    return kLessons;
}

qreal QEVCourseTableViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&) {
    return kRowHeight;
}

QEVTableViewCell* QEVCourseTableViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath) {
    QEVTableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier,
                                                                          indexPath);
    // The table hands back the base cell type, so the cast finds the cell with setLesson(). The
    // day counts from 1 and the row from 0: day 2, row 0 is Tuesday's first lesson.
    if (auto* lesson = dynamic_cast<LessonCell*>(cell))
        lesson->setLesson(lessonTitle(indexPath.row),
                          lessonName(m_courses, m_currentDay, indexPath.row));
    return cell;
}

void QEVCourseTableViewController::courseTableSearch(const QVariant& object) {
    // A refused search comes under the same name with the server's text instead of a table.
    if (object.typeId() == QMetaType::QString) {
        // The wait is ended first so it does not report a failure for a search that was answered.
        m_searchWait->finish();
        courseTableResponseWithErrorMsg(object.toString());
        showNotLoaded(object.toString(), true);
        return;
    }
    // A variant that holds some other type gives a null pointer here, and the reply is then
    // ignored.
    const auto reply = object.value<std::shared_ptr<QEVCourseTableSearchProtocol>>();
    // A late answer for a class no longer chosen must not show under this class's name.
    if (!reply || reply->classID != m_currentClassId)
        return;
    // Reached only for the chosen class, so a late answer for another one leaves the wait and the
    // HUD of the current search running.
    m_searchWait->finish();
    hideWait();
    // No value means an unreadable shape, while an empty table is a valid answer: it is stored
    // below and clears the note.
    const std::optional<QEVCourseTable> table = read(reply->courseTable);
    if (!table) {
        // Only the class's own table, as shown before, may stay.
        showNotLoaded(QString::fromUtf8(kUnreadableText), true);
        showErrorMessage(noteText());
        return;
    }
    m_courses = *table;
    m_coursesClassId = m_currentClassId;
    setNote(QString());
    if (m_table)
        m_table->reloadData();
}

void QEVCourseTableViewController::courseTableUpdate() {
    // Ends the wait for the edit before a new search starts under its own wait.
    m_updateWait->finish();
    hideWait();
    // Show the server's copy.
    sendSearch();
}

void QEVCourseTableViewController::courseTableResponseWithErrorMsg(const QString& text) {
    hideWait();
    showErrorMessage(text);
}

// Reached both from the error notification and from the failed signal of m_updateWait. The name
// shown early by the edit is taken back here, so the rows are reloaded even when there is no text
// to report.
void QEVCourseTableViewController::courseTableNotSaved(const QString& text) {
    m_updateWait->finish();
    hideWait();
    m_courses = m_coursesBeforeEdit;
    if (m_table)
        m_table->reloadData();
    if (!text.isEmpty())
        showErrorMessage(text);
}

// Builds the pop-up once, without a parent, and reuses it. The text field and confirm button are
// its children and live as long as it does, which is why their getters call this first.
QWidget* QEVCourseTableViewController::popBgView() {
    if (m_popBgView)
        return m_popBgView;
    const QSize screen = QEVWindow::screenSize();
    m_popBgView = new QWidget();
    m_popBgView->setAttribute(Qt::WA_TranslucentBackground);
    m_popBgView->resize(screen);
    // The pop-up is deleted by deleteLater(), so it can outlive the screen for a moment; the tap
    // handler checks for that.
    QPointer<QEVCourseTableViewController> self = this;
    // Created before the panel, so it lies under it. A tap on the panel goes to the panel and not
    // to this sibling, so it does not close the pop-up.
    auto* alphaView = new TapLayer(
        [self] {
            if (self)
                self->hidePopView();
        },
        m_popBgView);
    alphaView->setGeometry(QRect(QPoint(), screen));
    auto* contentView = new QWidget(m_popBgView);
    contentView->setObjectName(QStringLiteral("courseEditPanel"));
    // The rule names the panel's object name, so the background and round corners do not spread to
    // the labels and buttons inside it.
    contentView->setStyleSheet(
        QStringLiteral("#courseEditPanel { background: rgb(237,237,237); border-radius: 5px; }"));
    contentView->setAttribute(Qt::WA_StyledBackground);
    contentView->setGeometry((screen.width() - kPopWidth) / 2, popTop(screen.height()), kPopWidth,
                             kPopHeight);
    auto* title = new QLabel(QStringLiteral("请输入课程名称"), contentView);
    title->setFont(QEVAppStyle::systemFont(17));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    title->setGeometry(30, 20, kPopWidth - 60, 30);
    m_modifyCourseTextField = new QLineEdit(contentView);
    m_modifyCourseTextField->setStyleSheet(QStringLiteral(
        "QLineEdit { color: black; background: white; border: none; border-radius: 5px; }"));
    m_modifyCourseTextField->setGeometry(20, 60, kPopWidth - 40, 35);
    // Two buttons with 20 pixels at each side and between them: (280 - 60) / 2 = 110, so they
    // cover 20 to 130 and 150 to 260.
    const int buttonWidth = (kPopWidth - 60) / 2;
    const QString buttonStyle = QStringLiteral(
        "QPushButton { color: white; background: rgb(43,148,246); border: none; "
        "border-radius: 5px; }");
    auto* cancel = new XButton(contentView);
    cancel->setText(QStringLiteral("取消"));
    cancel->setProperty("tag", kCancelTag);
    cancel->setStyleSheet(buttonStyle);
    cancel->setGeometry(20, 120, buttonWidth, 35);
    connect(cancel, &QPushButton::clicked, this, [this] { modifyCourse(kCancelTag); });
    m_confirmButton = new XButton(contentView);
    m_confirmButton->setText(QStringLiteral("确认"));
    m_confirmButton->setProperty("tag", kConfirmTag);
    m_confirmButton->setStyleSheet(buttonStyle);
    m_confirmButton->setGeometry(40 + buttonWidth, 120, buttonWidth, 35);
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { modifyCourse(kConfirmTag); });
    return m_popBgView;
}

QLineEdit* QEVCourseTableViewController::modifyCourseTextField() {
    popBgView();
    return m_modifyCourseTextField;
}

XButton* QEVCourseTableViewController::confirmButton() {
    popBgView();
    return m_confirmButton;
}

void QEVCourseTableViewController::showPopViewIndexPath(const QEVIndexPath& indexPath) {
    QWidget* layer = popBgView();
    // Changing the parent hides a widget in Qt, so show() has to come after it, and raise() puts
    // it above the window's other children.
    layer->setParent(window());
    layer->setGeometry(window()->rect());
    layer->show();
    layer->raise();
    m_currentIndexPath = indexPath;
    // The button carries the row to modifyCourse(), which reads it back on confirm.
    m_confirmButton->setObj(QVariant::fromValue(indexPath));
    m_modifyCourseTextField->clear();
    m_modifyCourseTextField->setFocus();
}

void QEVCourseTableViewController::hidePopView() {
    if (!m_popBgView)
        return;
    m_modifyCourseTextField->clearFocus();
    m_popBgView->hide();
    // Taken off the window, so the window does not delete it along with its own children; the
    // destructor disposes of it.
    m_popBgView->setParent(nullptr);
}

void QEVCourseTableViewController::modifyCourse(int tag) {
    // Hiding does not clear the field, which is emptied only on the next opening, so its text can
    // still be read below.
    hidePopView();
    if (tag != kConfirmTag)
        return;
    const QEVIndexPath row = m_confirmButton->obj().value<QEVIndexPath>();
    // The day counts from 1 and the table from 0, so Wednesday, day 3, is index 2.
    courseTableUpdateWithWeekday(m_currentDay - 1, row.row, m_modifyCourseTextField->text());
    if (m_table)
        m_table->reloadRowsAtIndexPaths({row});
}

void QEVCourseTableViewController::courseTableUpdateWithWeekday(int dayIndex, int index,
                                                                const QString& courseName) {
    // An index outside the week is dropped without a message, and nothing is changed or sent.
    if (dayIndex < 0 || dayIndex >= kDays || index < 0 || index >= kLessons)
        return;
    // Copied before an empty table is filled, so a failed save brings back the empty table and not
    // a blank week. The list is shared until written to, and the write below leaves this copy as
    // it was.
    m_coursesBeforeEdit = m_courses;
    // A table the server had no entries for is edited as an empty week.
    if (m_courses.isEmpty())
        m_courses = emptyTable();
    // Indexing is valid because the table is either the full 7 by 9 that read() gives or the one
    // emptyTable() just made.
    m_courses[dayIndex][index] = courseName;
    m_coursesClassId = m_currentClassId;
    QEVCourseTableUpdateProtocol codec;
    codec.classID = m_currentClassId;
    codec.courseTable = write(m_courses);
    // The new name already shows when this is sent. Success leads to a fresh search, failure to
    // courseTableNotSaved().
    m_updateWait->start(QEVMessageHandler::handler()->schoolRequests().courseTableUpdate(codec));
}
