// Cost of one scroll step of a long table: moving the offset, recycling the cells that leave,
// configuring the ones that come in; and the same step followed by painting the table.
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
// Drives a table of 5,000 equal rows through scrolling, scrolling with painting, and full reloads.
// LongList supplies the rows as both data source and delegate, and Fixture joins it to a shown
// table of fixed size. Each benchmark builds its own Fixture before the timed loop, so setup is
// not counted and scrolling starts on a new table.
class LongList : public QEVTableViewDataSource, public QEVTableViewDelegate {
public:
    int numberOfRowsInSection(QEVTableView*, int) override { return 5000; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* table, const QEVIndexPath& path) override
    {
        QEVTableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell)
            cell = new QEVTableViewCell(QEVTableViewCell::Style::Subtitle, QStringLiteral("row"));
        // Both texts are set on reused cells too, since a dequeued cell may still show another
        // row.
        cell->textLabel()->setText(QStringLiteral("三年级二班 %1").arg(path.row));
        cell->detailTextLabel()->setText(QStringLiteral("明天上午九点开家长会，请准时参加。"));
        return cell;
    }
    qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&) override { return 60; }
};

struct Fixture {
    // Declared before the table, which is given its address, so that it is destroyed after the
    // table.
    LongList list;
    std::unique_ptr<QEVTableView> table;
    Fixture()
        : table(std::make_unique<QEVTableView>())
    {
        table->setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 14));
        table->resize(375, 603);
        table->setDataSource(&list);
        table->setDelegate(&list);
        table->show();
    }
    //! One step of `step` points down, wrapping to the top at the end.
    void scrollStep(qreal step)
    {
        qreal y = table->contentOffset().y() + step;
        if (y > table->maxOffsetY())
            y = 0;
        table->setContentOffset(QPointF(0, y));
    }
};

void BM_TableScrollStep(benchmark::State& state)
{
    Fixture fixture;
    const qreal step = qreal(state.range(0));
    for (auto _ : state)
        fixture.scrollStep(step);
    state.counters["visibleCells"] = double(fixture.table->visibleCells().size());
}
// With rows 60 high, a step of 8 often brings in no row, 60 brings in one, and 600 replaces nearly
// the whole screen: rows 0 to 10 become 10 to 20.
BENCHMARK(BM_TableScrollStep)->Arg(8)->Arg(60)->Arg(600);

void BM_TableScrollStepAndPaint(benchmark::State& state)
{
    Fixture fixture;
    QImage canvas(375, 603, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        fixture.scrollStep(qreal(state.range(0)));
        // Made anew for each pass, so its setup and end are part of the measured time.
        QPainter painter(&canvas);
        fixture.table->render(&painter);
    }
}
BENCHMARK(BM_TableScrollStepAndPaint)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_TableReloadFiveThousandRows(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
        fixture.table->reloadData();
}
BENCHMARK(BM_TableReloadFiveThousandRows)->Unit(benchmark::kMicrosecond);
} // namespace
