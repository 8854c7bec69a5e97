#include "ui/QEVNavigationViewController.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTouchArbiter.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {
constexpr int kTransitionMsec = 300;
constexpr qreal kPanSlop = 10; // movement before a press becomes a drag
} // namespace

//! Shows the picture of the previous screen, scaled about its centre.
class QEVNavigationViewController::ScreenShotView : public QWidget {
public:
    using QWidget::QWidget;
    void setImage(const QImage& image)
    {
        m_image = image;
        update();
    }
    const QImage& image() const { return m_image; }
    void setScale(double scale)
    {
        m_scale = scale;
        update();
    }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(m_scale, m_scale);
        painter.translate(-centre);
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
    double m_scale = 1.0;
};

class QEVNavigationViewController::MaskView : public QWidget {
public:
    using QWidget::QWidget;
    void setAlpha(float alpha)
    {
        m_alpha = alpha;
        update();
    }
    float alpha() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(std::clamp(m_alpha, 0.0f, 1.0f) * 255)));
    }

private:
    float m_alpha = 0.5f;
};

//! A picture of a screen sliding in, painted once, laid over the screen while it moves: each frame
//! copies the strip the slide uncovers instead of painting every row, bubble and label that strip
//! crosses. Taps go through it to the screen, which slides with it.
class QEVNavigationViewController::SlidePictureView : public QWidget {
public:
    SlidePictureView(QWidget* screen, const QImage& picture)
        : QWidget(screen)
        , m_picture(picture)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(screen->rect());
    }

    //! The screen as it paints itself now, over the background it would have.
    static QImage pictureOf(QWidget* screen)
    {
        // The last slide's picture, once nothing shows it any more, is painted over: a new one
        // of a whole window's size costs its memory's first touch on every push.
        static QImage kept;
        const qreal scale = screen->devicePixelRatioF();
        const QSize size = QSizeF(QSizeF(screen->size()) * scale).toSize();
        if (kept.size() != size || !kept.isDetached())
            kept = QImage(size, QImage::Format_RGB32);
        kept.setDevicePixelRatio(scale);
        kept.fill(QEVAppStyle::backgroundColor());
        screen->render(&kept, QPoint(), QRegion(), QWidget::DrawChildren);
        return kept;
    }

    //! Takes the picture away, showing the screen under it.
    static void drop(QPointer<SlidePictureView>& view)
    {
        if (!view)
            return;
        view->hide();
        view->deleteLater();
        view = nullptr;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
};

namespace {
//! What a window on screen shows, copied from the pixels it has already painted, its pending
//! updates painted first: the same picture as rendering every widget of it again, for a fraction
//! of the work. Null where those pixels are not at hand (a window not shown, or a platform whose
//! backing store may hand out another buffer than the one shown).
QImage shownPicture(QWidget* target)
{
    static const bool keepsShownBuffer = QGuiApplication::platformName() == QLatin1String("xcb")
        || QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!keepsShownBuffer || !target->isWindow() || !target->isVisible())
        return {};
    const QWindow* handle = target->windowHandle();
    if (!handle || !handle->isExposed())
        return {};
    // Widgets shown since the last frame mark their areas, and every area marked is painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents(target, QEvent::UpdateRequest);
    QBackingStore* store = target->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto& pixels = *static_cast<const QImage*>(device);
    const qreal scale = target->devicePixelRatioF();
    const QRect area(QPoint(0, 0), (QSizeF(target->size()) * scale).toSize());
    if (!pixels.rect().contains(area))
        return {};
    QImage picture = pixels.copy(area);
    picture.setDevicePixelRatio(scale);
    return picture;
}
} // namespace

QEVNavigationViewController::QEVNavigationViewController(QEVViewController* root, QWidget* parent)
    : QEVViewController(parent)
    , m_bar(new QEVNavigationBar(this))
{
    m_screenShotsList.reserve(2);
    if (root) {
        m_stack.append(root);
        attach(root);
    }
    qApp->installEventFilter(this);
}

QEVNavigationViewController::~QEVNavigationViewController()
{
    if (qApp)
        qApp->removeEventFilter(this);
    QEVTouchArbiter::release(this);
}

void QEVNavigationViewController::viewDidLoad()
{
    // The stack draws no bar items of its own; its screens bring theirs.
    update();
    if (QEVViewController* top = topViewController()) {
        top->loadViewIfNeeded();
        layoutScreen(top);
        top->show();
    }
    updateBar();
}

void QEVNavigationViewController::attach(QEVViewController* vc)
{
    vc->setParentViewController(this);
    vc->setParent(this);
    // A screen of the stack is a whole page that paints all of its area itself. Marked opaque,
    // a screen sliding in or out is moved by copying what is already drawn, and only the strip
    // it uncovers is painted, instead of it and the screen below it on every frame.
    vc->setAttribute(Qt::WA_OpaquePaintEvent);
    vc->hide();
    connect(vc, &QEVViewController::titleChanged, this, [this, vc]() {
        if (vc == topViewController() && !m_loadingPushed)
            updateBar();
    });
    connect(vc, &QEVViewController::navigationItemsChanged, this, [this, vc]() {
        if (vc == topViewController() && !m_loadingPushed)
            updateBar();
    });
    m_bar->raise();
}

QList<QEVViewController*> QEVNavigationViewController::viewControllers() const
{
    QList<QEVViewController*> list;
    for (const auto& vc : m_stack) {
        if (vc)
            list << vc;
    }
    return list;
}

QEVViewController* QEVNavigationViewController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

QList<QEVViewController*> QEVNavigationViewController::childrenForAppearance() const
{
    if (QEVViewController* top = topViewController())
        return {top};
    return {};
}

bool QEVNavigationViewController::wantsBottomBarHidden() const
{
    for (int i = 1; i < m_stack.size(); ++i) {
        if (m_stack.at(i) && m_stack.at(i)->hidesBottomBarWhenPushed())
            return true;
    }
    return false;
}

void QEVNavigationViewController::setBottomInset(int inset)
{
    if (m_bottomInset == inset)
        return;
    m_bottomInset = inset;
    // Only the top screen shows: a covered one is laid out as it comes back (a pop, a resize).
    // Laid out now, the screen a push is covering would be painted again under the slide.
    if (QEVViewController* top = topViewController())
        layoutScreen(top);
}

void QEVNavigationViewController::showSlideBackdrop(const QImage& window)
{
    // The picture is of the key window; another window's pixels would be out of place here.
    QWidget* target = QEVWindow::keyWindow();
    if (!target)
        target = this->window();
    if (window.isNull() || !target->isAncestorOf(this))
        return;
    m_slideBackdrop = window;
    m_slideBackdropOrigin = mapTo(target, QPoint(0, 0));
}

void QEVNavigationViewController::paintEvent(QPaintEvent* event)
{
    if (m_slideBackdrop.isNull()) {
        QEVViewController::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawImage(-m_slideBackdropOrigin, m_slideBackdrop);
}

void QEVNavigationViewController::layoutScreen(QEVViewController* vc)
{
    const int top = m_barHidden ? 0 : QEVNavigationBar::kHeight;
    vc->setGeometry(0, top, width(), std::max(0, height() - top - m_bottomInset));
}

void QEVNavigationViewController::relayoutScreensKeepingX()
{
    // A screen sliding in or out keeps its place across.
    for (QEVViewController* vc : viewControllers()) {
        const int x = vc->x();
        layoutScreen(vc);
        vc->move(x, vc->y());
    }
}

void QEVNavigationViewController::setNavigationBarHidden(bool hidden, bool animated)
{
    if (hidden == m_barHidden)
        return;
    m_barHidden = hidden;
    const int generation = ++m_barGeneration;
    const int from = m_bar->y();
    const int to = hidden ? -QEVNavigationBar::kHeight : 0;
    // Hiding, the screens grow at once and the bar slides away over them; showing, the bar
    // slides in first and the screens make room for it at the end.
    if (hidden)
        relayoutScreensKeepingX();
    m_bar->show();
    m_bar->raise();
    QPointer<QEVNavigationViewController> self = this;
    QEVAnimator::animate(this, animated ? kTransitionMsec : 0,
        [self, generation, from, to](qreal t) {
            if (self && generation == self->m_barGeneration)
                self->m_bar->move(0, int(from + (to - from) * t));
        },
        [self, generation, hidden] {
            if (!self || generation != self->m_barGeneration)
                return;
            self->m_bar->setVisible(!hidden);
            if (!hidden)
                self->relayoutScreensKeepingX();
        });
}

void QEVNavigationViewController::resizeEvent(QResizeEvent*)
{
    m_bar->setGeometry(0, m_barHidden ? -QEVNavigationBar::kHeight : 0, width(),
        QEVNavigationBar::kHeight);
    for (QEVViewController* vc : viewControllers())
        layoutScreen(vc);
}

void QEVNavigationViewController::updateBar()
{
    QEVViewController* top = topViewController();
    if (!top) {
        m_bar->setItems(QString(), nullptr, nullptr);
        return;
    }
    m_bar->setItems(top->title(), top->navigationLeftItem(), top->navigationRightItem());
    m_bar->raise();
}

QImage QEVNavigationViewController::capture() const
{
    QWidget* target = QEVWindow::keyWindow();
    if (!target)
        target = window();
    const QImage shown = shownPicture(target);
    return shown.isNull() ? target->grab().toImage() : shown;
}

void QEVNavigationViewController::pushViewController(QEVViewController* vc, bool animated)
{
    if (!vc || viewControllers().contains(vc))
        return;
    m_screenShotsList.append(capture());
    QPointer<QEVViewController> old = topViewController();
    m_stack.append(vc);
    attach(vc);
    // A screen sets its title and bar items as it loads; the bar takes them once, below, instead
    // of building its buttons again for each.
    m_loadingPushed = true;
    vc->loadViewIfNeeded();
    m_loadingPushed = false;
    Q_EMIT stackChanged(); // a tab bar may hide before the screen is laid out
    layoutScreen(vc);
    updateBar();
    const bool appeared = isAppeared();
    // Pushed while the stack itself still comes on screen (a presented stack whose first screen
    // pushes as soon as it has its content): the screen appears with the stack, which ends its
    // appearance when it has come.
    const bool stackAppearing = isAppearing();
    if (appeared || stackAppearing) {
        if (old)
            old->beginAppearanceTransition(false, animated);
        vc->beginAppearanceTransition(true, animated);
    }
    const int w = width();
    const int generation = ++m_slideGeneration;
    m_slideBackdrop = QImage();
    // Animated, the screen comes in from the right edge: shown there, it is not painted where it
    // would stand before the slide has begun.
    if (animated) {
        vc->move(w, vc->y());
        showSlideBackdrop(m_screenShotsList.last());
    }
    vc->show();
    vc->raise();
    m_bar->raise();
    QPointer<QEVViewController> incoming = vc;
    struct Slide {
        QPointer<SlidePictureView> picture;
        bool pictureTaken = false;
    };
    auto slide = std::make_shared<Slide>();
    QEVAnimator::animate(this, animated ? kTransitionMsec : 0,
        [incoming, w, slide](qreal t) {
            if (!incoming)
                return;
            const int x = int(w * (1 - t));
            // The picture is taken as the screen first comes into sight, once what showing it
            // set going has run; a screen resized during the slide shows itself again.
            if (!slide->pictureTaken && x < w && t < 1 && incoming->isVisible()) {
                slide->pictureTaken = true;
                slide->picture =
                    new SlidePictureView(incoming, SlidePictureView::pictureOf(incoming));
                slide->picture->show();
            }
            if (slide->picture && slide->picture->size() != incoming->size())
                SlidePictureView::drop(slide->picture);
            incoming->move(x, incoming->y());
        },
        [this, generation, old, incoming, appeared, stackAppearing, slide]() {
            SlidePictureView::drop(slide->picture);
            if (m_slideGeneration == generation)
                m_slideBackdrop = QImage();
            // Covered by now, unless the pushed screen went again before it finished coming.
            if (old && old != incoming && old != topViewController())
                old->hide();
            if (old && (appeared || stackAppearing))
                old->endAppearanceTransition();
            if (incoming && appeared)
                incoming->endAppearanceTransition();
        });
}

void QEVNavigationViewController::popViewController(bool animated)
{
    if (m_stack.size() <= 1)
        return;
    if (!m_screenShotsList.isEmpty())
        m_screenShotsList.removeLast();
    if (m_lastScreenShotView)
        m_lastScreenShotView->setImage(QImage());
    QPointer<QEVViewController> top = m_stack.takeLast();
    QPointer<QEVViewController> below = topViewController();
    Q_EMIT stackChanged();
    updateBar();
    const bool appeared = isAppeared();
    if (below) {
        layoutScreen(below);
        below->show();
        below->stackUnder(top ? static_cast<QWidget*>(top) : m_bar);
    }
    if (appeared) {
        if (top)
            top->beginAppearanceTransition(false, animated);
        if (below)
            below->beginAppearanceTransition(true, animated);
    }
    const int w = width();
    const int startX = top ? top->x() : 0;
    QEVAnimator::animate(this, animated ? kTransitionMsec : 0,
        [top, w, startX](qreal t) {
            if (top)
                top->move(int(startX + (w - startX) * t), top->y());
        },
        [top, below, appeared]() {
            if (appeared) {
                if (top)
                    top->endAppearanceTransition();
                if (below)
                    below->endAppearanceTransition();
            }
            if (top) {
                top->hide();
                top->setParentViewController(nullptr);
                top->deleteLater();
            }
        });
}

void QEVNavigationViewController::popToRootViewController(bool animated)
{
    while (m_stack.size() > 2) {
        QPointer<QEVViewController> middle = m_stack.takeAt(m_stack.size() - 2);
        if (!m_screenShotsList.isEmpty())
            m_screenShotsList.removeLast();
        if (middle) {
            middle->hide();
            middle->deleteLater();
        }
    }
    popViewController(animated);
}

void QEVNavigationViewController::ensureBackgroundView()
{
    QWidget* superview = parentWidget();
    if (!superview)
        return;
    if (!m_backgroundView) {
        m_backgroundView = new QWidget(superview);
        m_backgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_lastScreenShotView = new ScreenShotView(m_backgroundView);
        m_blackMask = new MaskView(m_backgroundView);
    }
    const QRect frame(QPoint(0, y()), size());
    m_backgroundView->setGeometry(frame);
    m_lastScreenShotView->setGeometry(QRect(QPoint(0, 0), frame.size()));
    m_blackMask->setGeometry(QRect(QPoint(0, 0), frame.size()));
}

double QEVNavigationViewController::lastScreenShotScale() const
{
    return m_lastScreenShotView ? m_lastScreenShotView->scale() : 1.0;
}

float QEVNavigationViewController::blackMaskAlpha() const
{
    return m_blackMask ? m_blackMask->alpha() : 0.0f;
}

void QEVNavigationViewController::moveViewWithX(float x)
{
    x = swipeBackClampX(x, float(width()));
    m_x = x;
    move(int(x), y());
    const double screenWidth = QEVWindow::screenSize().width();
    if (m_lastScreenShotView)
        m_lastScreenShotView->setScale(
            swipeBackPictureScale(x, QEVWindow::screenScale(), screenWidth));
    if (m_blackMask)
        m_blackMask->setAlpha(swipeBackMaskAlpha(x));
}

QPointF QEVNavigationViewController::windowPosition(const QMouseEvent* event) const
{
    QWidget* key = QEVWindow::keyWindow();
    if (!key || !key->isAncestorOf(this))
        key = window();
    return key->mapFromGlobal(event->globalPosition());
}

QImage QEVNavigationViewController::pictureOfScreenBelow()
{
    QImage picture = capture();
    QWidget* target = QEVWindow::keyWindow();
    if (!target || !target->isAncestorOf(this))
        target = window();
    QEVViewController* below = m_stack.size() > 1 ? m_stack.at(m_stack.size() - 2) : nullptr;
    if (!below || picture.isNull())
        return picture;
    // The window as a pop would leave it: the screen below under its own bar items, and the tab
    // bar when none of the screens left wants it hidden.
    bool tabBarShows = true;
    for (int i = 1; i < m_stack.size() - 1; ++i) {
        if (m_stack.at(i) && m_stack.at(i)->hidesBottomBarWhenPushed())
            tabBarShows = false;
    }
    QEVTabBarController* tabs = tabBarController();
    const int top = m_barHidden ? 0 : QEVNavigationBar::kHeight;
    const int bottom = tabs && tabBarShows ? QEVTabBar::kHeight : 0;
    const QPoint origin = mapTo(target, QPoint(0, 0));
    QPainter painter(&picture);
    painter.fillRect(QRect(origin, size()), QEVAppStyle::backgroundColor());
    below->setGeometry(0, top, width(), std::max(0, height() - top - bottom));
    below->render(&painter, origin + below->pos());
    if (!m_barHidden) {
        m_bar->setItems(below->title(), below->navigationLeftItem(), below->navigationRightItem());
        m_bar->render(&painter, origin + m_bar->pos());
        updateBar();
    }
    if (bottom > 0) {
        QEVTabBar* bar = tabs->tabBar();
        bar->render(&painter, tabs->mapTo(target, QPoint(0, tabs->height() - bottom)));
    }
    return picture;
}

void QEVNavigationViewController::panBegan(const QPointF& p)
{
    m_isMoving = true;
    m_startTouch = p;
    ensureBackgroundView();
    // A picture taken at another window size shows the screen below as it was laid out then:
    // it is taken again as the screen is now.
    const QSize windowSize = QEVWindow::screenSize();
    if (!m_screenShotsList.isEmpty()
        && m_screenShotsList.last().deviceIndependentSize().toSize() != windowSize)
        m_screenShotsList.last() = pictureOfScreenBelow();
    if (m_backgroundView) {
        m_lastScreenShotView->setImage(
            m_screenShotsList.isEmpty() ? QImage() : m_screenShotsList.last());
        m_backgroundView->show();
        m_backgroundView->lower();
    }
    panMoved(p);
}

void QEVNavigationViewController::panMoved(const QPointF& p)
{
    if (m_isMoving)
        moveViewWithX(float(p.x() - m_startTouch.x()));
}

void QEVNavigationViewController::panEnded(const QPointF& p, bool cancelled)
{
    const float from = m_x;
    QPointer<QEVNavigationViewController> self = this;
    m_settling = true;
    if (!cancelled && swipeBackShouldPop(p.x() - m_startTouch.x())) {
        const float to = float(width());
        QEVAnimator::animate(this, kTransitionMsec,
            [self, from, to](qreal t) {
                if (self)
                    self->moveViewWithX(float(from + (to - from) * t));
            },
            [self]() {
                if (!self)
                    return;
                self->move(0, self->y());
                self->m_x = 0;
                self->m_isMoving = false;
                self->m_settling = false;
                self->popViewController(false);
                if (self->m_backgroundView)
                    self->m_backgroundView->hide();
            });
        return;
    }
    QEVAnimator::animate(this, kTransitionMsec,
        [self, from](qreal t) {
            if (self)
                self->moveViewWithX(float(from * (1 - t)));
        },
        [self]() {
            if (!self)
                return;
            self->m_isMoving = false;
            self->m_settling = false;
            if (self->m_backgroundView)
                self->m_backgroundView->hide();
        });
}

bool QEVNavigationViewController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_cancellingChildPress || (widget != this && !isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A mouse event travels up the parents when ignored; handle each event once.
    if (event == m_lastEvent && mouse->timestamp() == m_lastEventTimestamp
        && int(type) == m_lastEventType)
        return m_isMoving;
    m_lastEvent = event;
    m_lastEventTimestamp = mouse->timestamp();
    m_lastEventType = int(type);
    return handleMouse(widget, mouse);
}

bool QEVNavigationViewController::handleMouse(QWidget* receiver, QMouseEvent* event)
{
    const QPointF p = windowPosition(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton || m_settling)
            return m_settling;
        m_touchDown = m_stack.size() > 1 && swipeBackAcceptsTouch(p.x());
        m_pressPoint = p;
        m_pressReceiver = receiver;
        return false;
    case QEvent::MouseMove: {
        if (!(event->buttons() & Qt::LeftButton))
            return false;
        if (m_isMoving) {
            panMoved(p);
            return true;
        }
        const QPointF delta = p - m_pressPoint;
        if (m_touchDown && m_stack.size() > 1 && std::abs(delta.x()) >= kPanSlop
            && std::abs(delta.x()) > std::abs(delta.y()) && QEVTouchArbiter::claim(this)) {
            // The drag takes over: the pressed child hears a release away from itself.
            if (m_pressReceiver) {
                m_cancellingChildPress = true;
                QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-10000, -10000),
                    QPointF(-10000, -10000), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(m_pressReceiver, &cancel);
                m_cancellingChildPress = false;
            }
            m_touchDown = false;
            panBegan(p);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_touchDown = false;
        QEVTouchArbiter::release(this);
        if (m_isMoving && !m_settling) {
            panEnded(p, false);
            return true;
        }
        return m_isMoving;
    default:
        return false;
    }
}
