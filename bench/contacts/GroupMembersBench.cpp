// A group of 1,000 members filed into its letter sections, as the member list does on every
// open and every remark-name change.
#include "entity/QEVContactUser.h"
#include "screens/contacts/QEVGroupDetailViewController.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

//! Members whose sort keys start with every letter, digits and signs, in no order.
QList<QEVContactUserPtr> members(int count)
{
    const QString starts = QStringLiteral("abcdefghijklmnopqrstuvwxyz0#~");
    QList<QEVContactUserPtr> users;
    users.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto user = std::make_shared<QEVContactUser>();
        user->contactID = 100000 + i;
        user->contactName = QStringLiteral("家长%1").arg(i);
        const int spread = int((i * 7919LL) % starts.size());
        user->pinyinName = starts.at(spread) + QStringLiteral("jiazhang%1").arg((i * 104729) % count);
        users << user;
    }
    return users;
}

void BM_GroupMembersFiled(benchmark::State& state)
{
    const QList<QEVContactUserPtr> users = members(int(state.range(0)));
    qsizetype sections = 0;
    for (auto _ : state) {
        const QList<QEVContactSection> built = QEVGroupDetailViewController::buildSections(users);
        sections = built.size();
        benchmark::DoNotOptimize(built);
    }
    state.counters["members"] = double(users.size());
    state.counters["sections"] = double(sections);
}
BENCHMARK(BM_GroupMembersFiled)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
