/*
 * Fails a test whose windows keep laying out, reloading tables or repainting when they should be
 * still, and a test that showed a window but never looked. A check runs the event loop in short
 * steps, asks a Watcher after each one what moved, and passes once a long enough still stretch is
 * followed by one quiet watch. Separately, a spy on the application's events and a test listener
 * share one per-test state: the spy notes shown windows, the check and the exemption set their
 * marks, and the listener judges them when the test ends.
 */
#include "support/QuietCheck.h"

#include "foundation/QEVManualTimeline.h"
#include "ui/QEVTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace falen::test {

namespace {

// Settling: steps of a little real time, and on a manual timeline a little more of it, until a
// stretch of steps is still: a second of the timeline, and at least 300 ms of real time (the
// toolkit's own fades end within it) and longer than any lull that ended in more activity (a
// slow server's replies), up to two seconds. A screen that never gets there within the limit
// spins.
constexpr int kStepRealMsec = 20;
constexpr int kStepTimelineMsec = 70;
// Fifteen steps of 70 ms move a manual timeline by 1050 ms, which covers the second asked for
// above; their real time is at least 15 × 20 = 300 ms.
constexpr int kQuietSteps = 15;
constexpr qint64 kQuietMsec = 300;
constexpr qint64 kLongestQuietMsec = 2000;
constexpr int kSettleLimitMsec = 8000;
constexpr int kWatchMsec = 1000;

bool isScreenWindow(const QWidget* widget)
{
    // Tooltips come and go by themselves, so they neither count as a shown window nor are watched
    // for activity.
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::ToolTip && type != Qt::Desktop;
}

// Where a widget lies: its class and those of the parents that hold it, innermost first.
QString describe(const QWidget* widget)
{
    QStringList names;
    for (const QWidget* at = widget; at && names.size() < 6; at = at->parentWidget()) {
        QString name = QString::fromLatin1(at->metaObject()->className());
        if (!at->objectName().isEmpty())
            name += QLatin1Char('#') + at->objectName();
        names << name;
    }
    return names.join(QStringLiteral(" < "));
}

// What moved during a step.
struct Unrest {
    int layouts = 0;
    int reloads = 0;
    int repaints = 0;
    //! When the first of it happened, from the start of the step.
    qint64 firstAtMsec = -1;
    QHash<QString, int> where;

    bool any() const { return layouts + reloads + repaints > 0; }
    QString text() const
    {
        // The hash has no order, so the places are sorted by count and the six busiest are
        // printed.
        QList<QPair<int, QString>> ranked;
        for (auto it = where.cbegin(); it != where.cend(); ++it)
            ranked << qMakePair(it.value(), it.key());
        std::sort(ranked.begin(), ranked.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        QString out = QStringLiteral("%1 layouts, %2 table reloads, %3 repaints (from %4 ms)")
                          .arg(layouts)
                          .arg(reloads)
                          .arg(repaints)
                          .arg(firstAtMsec);
        for (qsizetype i = 0; i < ranked.size() && i < 6; ++i)
            out += QStringLiteral("\n  %1 × %2").arg(ranked.at(i).first).arg(ranked.at(i).second);
        return out;
    }
};

// Counts, while it lives, what the visible windows lay out and repaint.
class Watcher final : public QObject {
public:
    Watcher() { qApp->installEventFilter(this); }
    ~Watcher() override { qApp->removeEventFilter(this); }

    // The windows are gathered once, at the start, so one that opens during a step is counted from
    // the next step on. The stored pointers are only compared afterwards, never followed, so a
    // window may be deleted while the events run.
    Unrest step(int realMsec, int timelineMsec)
    {
        m_unrest = {};
        m_clock.start();
        m_windows.clear();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && isScreenWindow(widget))
                m_windows << widget;
        }
        // Tables keep running totals of their own, so the step notes them before anything moves
        // and takes the difference afterwards. The wait may delete a table, hence the QPointer.
        QList<QPair<QPointer<QEVTableView>, QEVTableView::Activity>> tables;
        for (QWidget* window : std::as_const(m_windows)) {
            for (QEVTableView* table : window->findChildren<QEVTableView*>())
                tables << qMakePair(QPointer<QEVTableView>(table), table->activity());
        }
        QEVManualTimeline* timeline = QEVManualTimeline::current();
        // Advancing comes before the wait, so that events posted by the timeline's callbacks are
        // delivered and counted within this same step.
        if (timeline && timelineMsec > 0)
            timeline->advance(timelineMsec);
        QTest::qWait(realMsec);
        for (const auto& [table, before] : std::as_const(tables)) {
            if (!table || !table->isVisible())
                continue;
            const QEVTableView::Activity now = table->activity();
            const int reloads = int(now.reloads - before.reloads);
            const int layouts = int(now.layouts - before.layouts);
            m_unrest.reloads += reloads;
            m_unrest.layouts += layouts;
            if (reloads + layouts > 0)
                m_unrest.where[describe(table)] += reloads + layouts;
        }
        return m_unrest;
    }

protected:
    // Sees events on their way to any widget of the application and returns false throughout, so
    // that watching changes nothing about their delivery.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Paint && type != QEvent::LayoutRequest && type != QEvent::Move
            && type != QEvent::Resize)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isVisible() || !m_windows.contains(widget->window()))
            return false;
        if (type == QEvent::Paint)
            ++m_unrest.repaints;
        else
            ++m_unrest.layouts;
        const char* what = type == QEvent::Paint ? "paint"
            : type == QEvent::Move               ? "move"
            : type == QEvent::Resize             ? "resize"
                                                 : "layout request";
        if (m_unrest.firstAtMsec < 0)
            m_unrest.firstAtMsec = m_clock.elapsed();
        ++m_unrest.where[QLatin1String(what) + QStringLiteral(" of ") + describe(widget)];
        return false;
    }

private:
    QList<QWidget*> m_windows;
    Unrest m_unrest;
    QElapsedTimer m_clock;
};

// What the guard knows of the running test.
struct TestState {
    bool shownWindow = false;
    bool checked = false;
    QString exemptReason;
};

TestState& state()
{
    static TestState current;
    return current;
}

// Notes every window shown; a window shown after the check was not checked.
class ShowSpy final : public QObject {
protected:
    // Clearing the mark here makes the order matter: show, check, show again leaves the test
    // unchecked.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && isScreenWindow(static_cast<QWidget*>(watched))) {
            state().shownWindow = true;
            state().checked = false;
        }
        return false;
    }
};

// Runs around fixtures as well: googletest reports the start before SetUp and the end after
// TearDown, so windows shown in either count for the test.
class Guard final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { state() = {}; }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const TestState& test = state();
        // A test that failed already may have stopped before its end.
        if (!test.shownWindow || test.checked || !test.exemptReason.isEmpty()
            || info.result()->Skipped() || info.result()->Failed())
            return;
        ADD_FAILURE() << "the test showed a window and ended without the quiet check: end it "
                         "with falen::test::expectScreensAtRest(), or say why it is exempt with "
                         "QuietCheck::exempt()";
    }
};

} // namespace

bool QuietCheck::expectScreensAtRest()
{
    // Set before settling, not after, so that a window which appears while the screens settle
    // clears it again and the guard asks for another check.
    state().checked = true;
    Watcher watcher;
    const bool onTimeline = QEVManualTimeline::current() != nullptr;
    QElapsedTimer settling;
    settling.start();
    int quietSteps = 0;
    qint64 quietSince = 0;
    qint64 longestLull = 0;
    Unrest lastBusy;
    for (;;) {
        if (settling.elapsed() > kSettleLimitMsec) {
            ADD_FAILURE() << "the shown screens never came to rest within "
                          << kSettleLimitMsec / 1000 << " s; the last busy step had "
                          << qPrintable(lastBusy.text());
            return false;
        }
        Unrest step = watcher.step(kStepRealMsec, onTimeline ? kStepTimelineMsec : 0);
        const qint64 now = settling.elapsed();
        if (step.any()) {
            // The lull runs from the end of the last busy step to the end of this one. Activity at
            // 100 ms and again at 600 ms makes a lull of 500 ms, so the stillness needed grows
            // from 300 to 600 ms; a lull of 1950 ms or more is capped at 2000 ms.
            longestLull = std::max(longestLull, now - quietSince);
            quietSince = now;
            quietSteps = 0;
            lastBusy = std::move(step);
            continue;
        }
        const qint64 needed = std::min(kLongestQuietMsec, std::max(kQuietMsec, longestLull + 100));
        // Both conditions must hold: the steps guarantee enough timeline time, the clock enough
        // real time. One busy step starts both afresh.
        if (++quietSteps >= kQuietSteps && now - quietSince >= needed)
            break;
    }
    // The manual timeline stands still during this last watch; only real time passes, so whatever
    // moves now is driven by something other than that timeline.
    const Unrest watched = watcher.step(kWatchMsec, 0);
    if (watched.any()) {
        ADD_FAILURE() << "a screen at rest did not rest for a second: "
                      << qPrintable(watched.text());
        return false;
    }
    return true;
}

// Holds until the next test starts, which resets the state, so it must be called from within the
// test. An empty reason exempts nothing.
void QuietCheck::exempt(const char* reason)
{
    state().exemptReason = QString::fromUtf8(reason);
}

bool QuietCheck::isExempt()
{
    return !state().exemptReason.isEmpty();
}

bool QuietCheck::isChecked()
{
    return state().checked;
}

// Needs the QApplication to exist, since the spy is installed on it and owned by it. The spy is
// made once, but each call appends another Guard, which googletest then owns.
void QuietCheck::installGuard()
{
    static ShowSpy* spy = [] {
        auto* made = new ShowSpy;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    Q_UNUSED(spy);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Guard);
}

} // namespace falen::test
