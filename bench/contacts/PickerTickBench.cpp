// The multi-select recipient picker over the address book of a large school (5,000 contacts):
// ticking 1,000 of them one by one, each tick counted and its row reloaded as a tap does, then
// the window drawn once.
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVMessageMultiSelectContactUserViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using falen::test::LargeSchoolFixture;

void loadBookOnce()
{
    // The address-book benchmarks of this program may have loaded it already.
    if (QEVContactDataHandler::handler()->contacts().size() >= falen::test::LargeSchoolSize().contacts)
        return;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    store.setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
    falen::test::storeContactDownload(
        store, falen::test::largeSchoolDownload(falen::test::LargeSchoolSize().contacts));
    QEVContactDataHandler::handler()->reloadContact();
}

void BM_PickerTickThousandOfFiveThousand(benchmark::State& state)
{
    loadBookOnce();
    QEVWindow window;
    auto* picker = new QEVMessageMultiSelectContactUserViewController();
    window.setRootViewController(new QEVNavigationViewController(picker));
    window.makeKeyAndVisible();
    while (!picker->isBuilt())
        QCoreApplication::processEvents();
    QEVTableView* table = picker->table();
    QList<QEVIndexPath> rows;
    for (int s = 0; s < table->numberOfSections() && rows.size() < 1000; ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s) && rows.size() < 1000; ++r)
            rows.append({s, r});
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (const QEVContactUserPtr& contact : QEVContactDataHandler::handler()->contacts())
            contact->checked = false;
        picker->statisticsSelectedContacts();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const QEVIndexPath& path : std::as_const(rows))
            picker->didSelectRowAtIndexPath(table, path);
        window.repaint();
    }
    state.counters["contacts"] = double(QEVContactDataHandler::handler()->contacts().size());
    state.counters["ticked"] = double(picker->selectCount());
}
BENCHMARK(BM_PickerTickThousandOfFiveThousand)->Unit(benchmark::kMillisecond);

} // namespace
