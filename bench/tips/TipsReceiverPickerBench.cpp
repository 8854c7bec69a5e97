// The composers' single-contact picker over a school of 5,000 preset parents: filing them into
// sections, and the search answering each keystroke of a typed pinyin name and a Chinese name.
#include "entity/QEVContactParent.h"
#include "screens/tips/QEVTipsMultiSelectUserViewController.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

using Picker = QEVTipsMultiSelectUserViewController;

// Measures the picker's two costs on a generated contact list: grouping it into sections, and
// filtering it as a name is typed. school builds the same list on each run from a fixed seed,
// outside the timed loops. Sections come from a static call on the list, while the search needs
// one picker that is kept for the whole run.
Picker::ContactList school(int count)
{
    static const QStringList kSyllables = {"zhang", "wang", "li", "zhao", "liu", "chen", "yang",
                                           "huang", "zhou", "wu", "xu", "sun", "ma", "hu", "zhu",
                                           "guo", "he", "lin", "luo", "gao"};
    static const QString kHan = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马胡朱郭何林罗高");
    QRandomGenerator random(42);
    Picker::ContactList contacts;
    contacts.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto parent = std::make_shared<QEVContactParent>();
        parent->contactID = 100000 + i;
        const int a = int(random.bounded(kSyllables.size()));
        const int b = int(random.bounded(kSyllables.size()));
        // kSyllables and kHan are parallel, so a and b must index both: a = 3, b = 1, i = 7 gives
        // "zhaowangbaba7" and "赵王爸爸". Reordering one list alone would part the pinyin from the
        // characters.
        parent->pinyinName = kSyllables.at(a) + kSyllables.at(b) + QStringLiteral("baba%1").arg(i);
        parent->contactName = QString(kHan.at(a)) + kHan.at(b) + QStringLiteral("爸爸");
        // One contact in three has an alias, its name plus i; the others keep a null string.
        parent->alias = i % 3 ? QString() : parent->contactName + QString::number(i);
        parent->isPreset = true;
        contacts << parent;
    }
    return contacts;
}

void BM_TipsPickerBuildSections(benchmark::State& state)
{
    const Picker::ContactList contacts = school(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Picker::buildSections(contacts));
    state.counters["contacts"] = double(contacts.size());
}
BENCHMARK(BM_TipsPickerBuildSections)->Arg(5000)->Unit(benchmark::kMillisecond);

// Each keystroke of "zhaowang" and then of "赵王爸" is one search; the time is per keystroke.
void BM_TipsPickerSearchKeystroke(benchmark::State& state)
{
    const Picker::ContactList contacts = school(int(state.range(0)));
    Picker picker(contacts);
    QStringList keystrokes;
    for (const QString& word : {QStringLiteral("zhaowang"), QStringLiteral("赵王爸")}) {
        // Starts at 1, so the empty search is left out; the two words give 8 + 3 = 11 prefixes.
        for (int n = 1; n <= word.size(); ++n)
            keystrokes << word.left(n);
    }
    picker.filterContentForSearchText(QStringLiteral("z")); // the index is folded once
    for (auto _ : state) {
        for (const QString& text : std::as_const(keystrokes))
            picker.filterContentForSearchText(text);
    }
    state.SetItemsProcessed(state.iterations() * keystrokes.size());
    // The rate flag multiplies the 11 keystrokes by the iterations and divides by the time;
    // kInvert turns that into time per keystroke, so a pass of 110 µs shows as 10 µs.
    state.counters["perKeystroke_us"] = benchmark::Counter(
        double(keystrokes.size()), benchmark::Counter::kIsIterationInvariantRate
                                       | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TipsPickerSearchKeystroke)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
