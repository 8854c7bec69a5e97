#include "ui/QEVWindow.h"

#include "ui/QEVViewController.h"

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
