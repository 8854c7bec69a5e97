// The reference of the start-up benchmark: a bare Qt window of the client's size, which says
// "window shown" once it is on screen and painted, as the client says "main shell shown".
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class ExposeWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()
            && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "window shown\n");
                std::fflush(stderr);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 667);
    window.winId(); // makes the window, to be watched before it shows
    ExposeWatcher watcher;
    window.windowHandle()->installEventFilter(&watcher);
    window.show();
    return app.exec();
}
