// The reference of the start-up benchmark: a bare Qt window of the client's size, which says
// "window shown" once it is on screen and painted, as the client says "main shell shown".
// Built a second time with BARE_WINDOW_TEXT, the same window shows one line of Chinese text in
// the client's font: what the toolkit's font and text start-up add for any such window.
#include <QApplication>
#include <QFont>
#include <QLabel>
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
#ifdef BARE_WINDOW_TEXT
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    QLabel label(QStringLiteral("校园 班级圈 学习 发现 我"), &window);
    label.move(16, 16);
#endif
    window.winId(); // makes the window, to be watched before it shows
    ExposeWatcher watcher;
    window.windowHandle()->installEventFilter(&watcher);
    window.show();
    return app.exec();
}
