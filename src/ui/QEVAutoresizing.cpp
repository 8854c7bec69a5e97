/*
 * Moves and stretches child widgets when their parent's size changes. Masks and the parent's last
 * known size are stored as dynamic properties, and one shared event filter compares that size with
 * the new one and applies the difference to each masked direct child.
 */
#include "ui/QEVAutoresizing.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

const char kMaskProperty[] = "qevAutoresizingMask";
const char kSizeProperty[] = "qevAutoresizingSize";

// One axis: (position, length) in a space that grew by delta, with which of the three flexible.
void share(int& position, int& length, int delta, bool before, bool size, bool after)
{
    const int parts = int(before) + int(size) + int(after);
    if (parts == 0 || delta == 0)
        return;
    const int each = delta / parts;
    const int first = delta - each * (parts - 1); // the remainder goes to the first part
    int given = 0;
    const auto take = [&] { return given++ == 0 ? first : each; };
    if (before)
        position += take();
    if (size)
        length = std::max(0, length + take());
}

//! Lays the masked children of a parent out again when its size changes.
class Follower : public QObject {
public:
    using QObject::QObject;
    // One filter can serve every parent because it holds no state of its own.
    static Follower* instance()
    {
        static Follower follower;
        return &follower;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each path returns false so that the parent still gets the event; its own resizeEvent()
        // then finds the children already moved.
        if (event->type() != QEvent::Resize)
            return false;
        auto* parent = static_cast<QWidget*>(watched);
        const QSize before = parent->property(kSizeProperty).toSize();
        const QSize after = parent->size();
        if (before == after)
            return false;
        parent->setProperty(kSizeProperty, after);
        for (QWidget* child : parent->findChildren<QWidget*>(QString(),
                 Qt::FindDirectChildrenOnly)) {
            // A child without the property reads as 0, which is None, and stays where it is.
            const int mask = child->property(kMaskProperty).toInt();
            if (mask != QEVAutoresizing::None)
                child->setGeometry(
                    QEVAutoresizing::resizedFrame(child->geometry(), before, after, mask));
        }
        return false;
    }
};

} // namespace

namespace QEVAutoresizing {

QRect resizedFrame(const QRect& frame, const QSize& before, const QSize& after, int mask)
{
    int x = frame.x();
    int width = frame.width();
    int y = frame.y();
    int height = frame.height();
    // With only FlexibleWidth, a frame at x 10 and 300 wide in a parent growing from 320 to 375
    // becomes 355 wide and keeps both margins of 10.
    share(x, width, after.width() - before.width(), mask & FlexibleLeftMargin,
        mask & FlexibleWidth, mask & FlexibleRightMargin);
    share(y, height, after.height() - before.height(), mask & FlexibleTopMargin,
        mask & FlexibleHeight, mask & FlexibleBottomMargin);
    return QRect(x, y, width, height);
}

void setMask(QWidget* view, int mask)
{
    view->setProperty(kMaskProperty, mask);
    QWidget* parent = view->parentWidget();
    // A valid stored size means the parent is already followed; overwriting it would lose the
    // baseline for its other children. A view without a parent only has its mask recorded.
    if (!parent || parent->property(kSizeProperty).isValid())
        return;
    parent->setProperty(kSizeProperty, parent->size());
    parent->installEventFilter(Follower::instance());
}

} // namespace QEVAutoresizing
