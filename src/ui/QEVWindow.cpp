#include "ui/QEVWindow.h"

#include "ui/QEVViewController.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace {
QPointer<QEVWindow>& keyWindowRef()
{
    static QPointer<QEVWindow> window;
    return window;
}
} // namespace

QEVWindow::QEVWindow(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

QEVWindow::~QEVWindow() = default;

QEVWindow* QEVWindow::keyWindow()
{
    return keyWindowRef();
}

void QEVWindow::makeKey()
{
    keyWindowRef() = this;
}

void QEVWindow::prepareForWebPages()
{
    // A web page is drawn into a texture that the window composes with its other contents. A
    // window made without that ability is destroyed and made again when the first page appears;
    // a hidden surface of that kind, there before the window is made, makes it able from the
    // start. Without working OpenGL that would leave the whole window blank, so it is only laid
    // in where the process's shared context exists already.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (windowHandle() || !shared || !shared->isValid())
        return;
    auto* surface = new QOpenGLWidget(this);
    surface->setGeometry(0, 0, 1, 1);
    surface->hide();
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
        old->deleteLater();
    }
    if (root) {
        root->setParent(this);
        root->setGeometry(rect());
        root->loadViewIfNeeded();
        root->beginAppearanceTransition(true, false);
        root->show();
        root->lower();
        root->endAppearanceTransition();
    }
}

void QEVWindow::resizeEvent(QResizeEvent*)
{
    if (m_root)
        m_root->setGeometry(rect());
}

QEVViewController* QEVWindow::rootViewController() const
{
    return m_root;
}
