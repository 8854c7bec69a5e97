/*
 * A widget that acts as the client's screen: it stretches one root screen over its whole area and
 * resizes with it the children that covered it fully. The key window is shared through a
 * file-level pointer, which screenSize() reads. The frame is kept only once rememberFrame() has
 * made the save timer: moves and resizes then restart it, and its timeout, an accepted close or
 * the destructor writes the frame as text. frameFromText() checks that text before it is applied.
 */
#include "ui/QEVWindow.h"

#include "foundation/QEVUserDefaults.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVViewController.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace {
// A kept frame is written this long after the last move or resize of a drag.
constexpr int kSaveDelayMsec = 500;
// Both the strip's height and the least overlap each way, so the strip must lie on one screen with
// its full height.
constexpr int kGrabStrip = 44;

QPointer<QEVWindow>& keyWindowRef()
{
    // A QPointer turns null when its window is destroyed, so keyWindow() then gives null and
    // screenSize() falls back to 375 × 667.
    static QPointer<QEVWindow> window;
    return window;
}
} // namespace

QEVWindow::QEVWindow(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Every press in the window is followed from its first one on.
    QEVTapRule::install();
}

QEVWindow::~QEVWindow()
{
    // A change not written yet is not lost when the client ends.
    if (m_saveTimer && m_saveTimer->isActive())
        saveFrame();
}

QEVWindow* QEVWindow::keyWindow()
{
    return keyWindowRef();
}

void QEVWindow::makeKey()
{
    keyWindowRef() = this;
}

void QEVWindow::makeKeyAndVisible()
{
    makeKey();
    show();
}

QSize QEVWindow::screenSize()
{
    if (QEVWindow* window = keyWindow())
        return window->size();
    return QSize(kWidth, kHeight);
}

void QEVWindow::setRootViewController(QEVViewController* root)
{
    if (root == m_root)
        return;
    QPointer<QEVViewController> old = m_root;
    // Set before the old root is taken down, so code run by its disappearance already finds the
    // new root here.
    m_root = root;
    // Screens presented over the old root go with it.
    for (QEVViewController* presented : findChildren<QEVViewController*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (presented != old && presented != root) {
            presented->hide();
            presented->deleteLater();
        }
    }
    if (old) {
        old->beginAppearanceTransition(false, false);
        old->hide();
        old->endAppearanceTransition();
        // Deleted from the event loop, so a screen that replaces itself can finish the call it is
        // in.
        old->deleteLater();
    }
    if (root) {
        root->setParent(this);
        root->setGeometry(rect());
        root->loadViewIfNeeded();
        root->beginAppearanceTransition(true, false);
        root->show();
        // Put below its siblings, so overlays still in the window stay on top.
        root->lower();
        root->endAppearanceTransition();
    }
}

void QEVWindow::resizeEvent(QResizeEvent* event)
{
    // Without a window manager nothing holds the desktop to the least size: the window does.
    if (isWindow() && (width() < kMinimumWidth || height() < kMinimumHeight)) {
        // Queued, so the correction runs after this event instead of nesting a resize inside it;
        // 300 × 700 becomes 320 × 700.
        QMetaObject::invokeMethod(this, [this] { resize(size().expandedTo(minimumSize())); },
            Qt::QueuedConnection);
    }
    if (m_root)
        m_root->setGeometry(rect());
    // Presented screens, alerts, sheets and overlays that covered the window cover it still.
    const QRect before(QPoint(0, 0), event->oldSize());
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The root has its new geometry already, and a child that is a window of its own is placed
        // in desktop coordinates.
        if (child != m_root && !child->isWindow() && child->geometry() == before)
            child->setGeometry(rect());
    }
    frameChanged();
}

void QEVWindow::moveEvent(QMoveEvent*)
{
    frameChanged();
}

void QEVWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closingAnyway && m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    if (m_saveTimer)
        saveFrame();
    QWidget::closeEvent(event);
}

void QEVWindow::closeAnyway()
{
    // close() runs closeEvent() before it returns, so the flag skips the guard for this one call
    // only.
    m_closingAnyway = true;
    close();
    m_closingAnyway = false;
}

void QEVWindow::frameChanged()
{
    if (m_saveTimer)
        m_saveTimer->start();
}

void QEVWindow::rememberFrame()
{
    if (!m_saveTimer) {
        m_saveTimer = new QTimer(this);
        m_saveTimer->setSingleShot(true);
        m_saveTimer->setInterval(kSaveDelayMsec);
        connect(m_saveTimer, &QTimer::timeout, this, &QEVWindow::saveFrame);
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const std::optional<Frame> kept = frameFromText(
        QEVUserDefaults::standardUserDefaults().stringForKey(QEVUserDefaults::kWindowFrameKey),
        screens);
    if (!kept)
        return;
    resize(kept->size);
    if (kept->position)
        move(*kept->position);
    // A write started by the resize and move above is dropped, as the frame was just read from the
    // defaults.
    m_saveTimer->stop();
}

void QEVWindow::saveFrame()
{
    if (m_saveTimer)
        m_saveTimer->stop();
    QEVUserDefaults::standardUserDefaults().setObject(frameText(pos(), size()),
        QEVUserDefaults::kWindowFrameKey);
}

QString QEVWindow::frameText(const QPoint& position, const QSize& size)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(position.x())
        .arg(position.y())
        .arg(size.width())
        .arg(size.height());
}

std::optional<QEVWindow::Frame> QEVWindow::frameFromText(const QString& text,
    const QList<QRect>& screens)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    Frame frame;
    frame.size = QSize(std::max(values[2], kMinimumWidth), std::max(values[3], kMinimumHeight));
    // The width is the raised one. On a 1440-wide screen starting at 0,0, x = 1396 leaves 44
    // points in view and keeps the place; x = 1397 leaves 43 and drops it, as does y = -1.
    const QRect strip(values[0], values[1], frame.size.width(), kGrabStrip);
    for (const QRect& screen : screens) {
        const QRect seen = strip.intersected(screen);
        if (seen.width() >= kGrabStrip && seen.height() >= kGrabStrip) {
            frame.position = QPoint(values[0], values[1]);
            break;
        }
    }
    return frame;
}

QEVViewController* QEVWindow::rootViewController() const
{
    return m_root;
}
