// The floor for the start-up figure: a Qt Widgets program that shows one
// window of the main window's size, empty or (with the argument "label") with
// one label, and ends once it is on the screen.
#include "startup_report.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Ends the program once the window is exposed on the screen.
class QuitWhenExposed : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Expose && !m_done && static_cast<QWindow *>(watched)->isExposed()) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] { endWhenOnScreen("floor"); });
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(441, 321);
    if (argc > 1 && qstrcmp(argv[1], "label") == 0)
        (new QLabel(QStringLiteral("Router"), &window))->move(8, 8);
    window.show();
    QuitWhenExposed watcher;
    window.windowHandle()->installEventFilter(&watcher);
    return application.exec();
}
