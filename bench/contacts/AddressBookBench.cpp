// The address book at the size of a large school (5,000 contacts): building its sections, one
// keystroke of the search once the keys are folded, and pushing the screen until its first rows
// are drawn; and the participants grid of a 500-person conversation, pushed until it is drawn.
#include "entity/QEVContactUser.h"
#include "entity/QEVTopicMulti.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVContactGridsViewController.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using falen::test::LargeSchoolFixture;

//! The large school's address book in the store and the handler, once.
void loadLargeSchoolBook()
{
    static const bool loaded = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
        const bool stored = falen::test::storeContactDownload(
            store, falen::test::largeSchoolDownload(falen::test::LargeSchoolSize().contacts));
        QEVContactDataHandler::handler()->loadContact();
        return stored;
    }();
    Q_UNUSED(loaded);
}

QEVContactsViewController::BookInput bookInput()
{
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    QEVContactsViewController::BookInput input;
    input.hasApplyContacts = !book->applyContacts().isEmpty();
    input.hasPublicAccounts = !book->publicAccounts().isEmpty();
    input.hasGroups = !book->groups().isEmpty();
    input.contacts = book->contacts();
    return input;
}

//! The address book shown in a window on a navigation stack.
struct ShownBook {
    ShownBook()
    {
        window = std::make_unique<QEVWindow>();
        root = new QEVViewController();
        nav = new QEVNavigationViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        QCoreApplication::processEvents();
    }
    //! Pushes a new address book and runs the event loop until its first rows are drawn.
    QEVContactsViewController* push()
    {
        auto* book = new QEVContactsViewController();
        nav->pushViewController(book, false);
        while (book->table()->visibleCells().isEmpty())
            QCoreApplication::processEvents();
        window->repaint();
        return book;
    }
    //! Runs what the event loop holds (layout, deletions) and draws the window.
    void settle() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->repaint();
    }
    std::unique_ptr<QEVWindow> window;
    QEVViewController* root;
    QEVNavigationViewController* nav;
};

void BM_AddressBookSections(benchmark::State& state)
{
    loadLargeSchoolBook();
    qsizetype sections = 0;
    for (auto _ : state) {
        const QList<QEVContactSection> built =
            QEVContactsViewController::buildSections(bookInput());
        sections = built.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["contacts"] = double(QEVContactDataHandler::handler()->contacts().size());
    state.counters["sections"] = double(sections);
}
BENCHMARK(BM_AddressBookSections)->Unit(benchmark::kMillisecond);

//! The same address book with its parents' sort keys spread over every letter, digits and
//! signs (the fixture's all begin with "jiazhang"), so that every letter section is filled.
void BM_AddressBookSectionsSpreadKeys(benchmark::State& state)
{
    loadLargeSchoolBook();
    QEVContactsViewController::BookInput input = bookInput();
    const QString starts = QStringLiteral("abcdefghijklmnopqrstuvwxyz0#~");
    for (int i = 0; i < input.contacts.size(); ++i) {
        auto copy = std::make_shared<QEVContactUser>(*input.contacts.at(i));
        const int spread = int((i * 7919LL) % starts.size());
        copy->pinyinName = starts.at(spread) + copy->pinyinName.mid(int(i % 5));
        input.contacts[i] = copy;
    }
    qsizetype sections = 0;
    for (auto _ : state) {
        const QList<QEVContactSection> built = QEVContactsViewController::buildSections(input);
        sections = built.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["sections"] = double(sections);
}
BENCHMARK(BM_AddressBookSectionsSpreadKeys)->Unit(benchmark::kMillisecond);

//! The keystroke that completes `query` in the search of the shown address book (from the query
//! without its last letter; "z" is the first keystroke, which shows the result table): the
//! filter and the result table's reload, then (with `drawn`) the event loop until the window is
//! drawn again. The keys were folded by an earlier search of the same address book.
void BM_AddressBookSearchKeystroke(benchmark::State& state, const char* query, bool drawn)
{
    loadLargeSchoolBook();
    ShownBook shown;
    QEVContactsViewController* book = shown.push();
    QLineEdit* field = book->searchBar()->textField();
    field->setText(QStringLiteral("x")); // folds the keys once
    const QString text = QString::fromUtf8(query);
    for (auto _ : state) {
        state.PauseTiming();
        field->setText(text.chopped(1));
        shown.settle();
        state.ResumeTiming();
        field->setText(text);
        if (drawn)
            shown.settle();
    }
    state.counters["found"] = double(book->searchedDisplayList().size());
}
BENCHMARK_CAPTURE(BM_AddressBookSearchKeystroke, z, "z", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddressBookSearchKeystroke, zh, "zh", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddressBookSearchKeystroke, zhang, "zhang", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddressBookSearchKeystroke, chinese, "家长12", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddressBookSearchKeystroke, z_drawn, "z", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddressBookSearchKeystroke, chinese_drawn, "家长12", true)
    ->Unit(benchmark::kMillisecond);

//! The first search of a loaded address book, which folds every contact's keys.
void BM_AddressBookSearchFold(benchmark::State& state)
{
    loadLargeSchoolBook();
    ShownBook shown;
    QEVContactsViewController* book = shown.push();
    for (auto _ : state) {
        state.PauseTiming();
        book->reloadContact(); // a new address book: its keys are folded again
        state.ResumeTiming();
        book->shouldReloadTableForSearchString(nullptr, QStringLiteral("zh"));
    }
}
BENCHMARK(BM_AddressBookSearchFold)->Unit(benchmark::kMillisecond);

void BM_AddressBookPushedFirstRows(benchmark::State& state)
{
    loadLargeSchoolBook();
    ShownBook shown;
    for (auto _ : state) {
        shown.push();
        state.PauseTiming();
        shown.nav->popViewController(false);
        shown.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddressBookPushedFirstRows)->Unit(benchmark::kMillisecond);

//! The grid of all participants of a conversation with 500 people of the address book: from the
//! push until the window with the grid's first lines is drawn.
void BM_ContactGridFiveHundredOpened(benchmark::State& state)
{
    loadLargeSchoolBook();
    QList<qint64> ids;
    for (const auto& contact : QEVContactDataHandler::handler()->contacts()) {
        if (ids.size() == 500)
            break;
        ids << contact->contactID;
    }
    auto topic = std::make_shared<QEVTopicMulti>(-1, ids);
    topic->mTopicTilte = QStringLiteral("五百人");
    ShownBook shown;
    int drawnAvatars = 0;
    for (auto _ : state) {
        auto* grid = new QEVContactGridsViewController(topic);
        shown.nav->pushViewController(grid, false);
        while (!grid->gridView())
            QCoreApplication::processEvents();
        shown.window->repaint();
        state.PauseTiming();
        drawnAvatars = grid->gridView()->requestedCount();
        shown.nav->popViewController(false);
        shown.settle();
        state.ResumeTiming();
    }
    state.counters["participants"] = double(ids.size());
    state.counters["avatarsDrawn"] = double(drawnAvatars);
}
BENCHMARK(BM_ContactGridFiveHundredOpened)->Unit(benchmark::kMillisecond);

} // namespace
