/*
 * Drives eased progress callbacks and one-shot delays, both tied to the life of a context object.
 * A process-wide manual flag reroutes them: animations complete inside the call, and delayed steps
 * collect in a shared queue until they are run or discarded.
 */
#include "ui/QEVAnimator.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <vector>

namespace {
bool g_manual = false;
struct Pending {
    QPointer<QObject> context;
    QEVAnimator::Done fn;
};
std::vector<Pending>& pending()
{
    static std::vector<Pending> list;
    return list;
}
} // namespace

void QEVAnimator::animate(QObject* context, int msec, Step step, Done done)
{
    // Here step sees only 1.0 and done runs before animate() returns, so callers must be ready for
    // both.
    if (g_manual || msec <= 0 || !context) {
        if (step)
            step(1.0);
        if (done)
            done();
        return;
    }
    auto* animation = new QVariantAnimation(context);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(msec);
    // Progress is eased, not linear: halfway through the time it is already 1 - 0.5³ = 0.875.
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, context,
        [step](const QVariant& value) {
            if (step)
                step(value.toReal());
        });
    QObject::connect(animation, &QVariantAnimation::finished, context, [done]() {
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QEVAnimator::after(QObject* context, int msec, Done fn)
{
    if (!context || !fn)
        return;
    if (g_manual) {
        // The delay is dropped, so queued steps run in call order whatever their msec.
        pending().push_back({QPointer<QObject>(context), std::move(fn)});
        return;
    }
    QTimer::singleShot(msec, context, std::move(fn));
}

void QEVAnimator::setManualForTesting(bool manual)
{
    g_manual = manual;
    if (!manual)
        pending().clear();
}

bool QEVAnimator::isManual()
{
    return g_manual;
}

int QEVAnimator::runPendingForTesting()
{
    int count = 0;
    while (!pending().empty()) {
        // Steps may call after() and grow the queue, so each batch is swapped out before iterating
        // and the outer loop picks up the additions.
        std::vector<Pending> batch;
        batch.swap(pending());
        for (auto& item : batch) {
            // Checked just before the call, since an earlier step of the batch may have deleted
            // this context.
            if (item.context) {
                item.fn();
                ++count;
            }
        }
    }
    return count;
}

int QEVAnimator::pendingCountForTesting()
{
    return int(pending().size());
}
