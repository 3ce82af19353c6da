#include "app/program.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "monitor/killed_writes.h"
#include "platform/design_font.h"
#include "platform/desktop_shell.h"
#include "platform/font_warmup.h"
#include "platform/widget_dialogs.h"
#include "resources/resources.h"
#include "wizard/twizard.h"
#include "wizard/wizard_start.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace korvelin {

namespace {

// Calls back once, when the shown window is first exposed on the screen
// (the expose event goes to the window's native window, not the widget).
class ShownWatcher : public QObject {
public:
    ShownWatcher(QWidget &window, std::function<void(QWidget &)> callback)
        : m_window(window), m_callback(std::move(callback))
    {
        if (m_callback && window.windowHandle())
            window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_callback && m_window.windowHandle()->isExposed()) {
            auto callback = std::move(m_callback);
            m_callback = nullptr;
            QTimer::singleShot(0, &m_window, [this, callback] { callback(m_window); });
        }
        return false;
    }

private:
    QWidget &m_window;
    std::function<void(QWidget &)> m_callback;
};

// Qt takes the first thread that makes a Qt object for its main thread, and
// says so while the application object is made when that was not main().
// The thread started before it (the font warm-up) makes none, only plain
// system calls: were that ever to change, the windows would be judged as
// made on a worker thread, so the start stops there rather than run so.
class MainThreadCheck {
public:
    MainThreadCheck() { s_previous = qInstallMessageHandler(&MainThreadCheck::handle); }
    ~MainThreadCheck() { qInstallMessageHandler(s_previous); }
    MainThreadCheck(const MainThreadCheck &) = delete;
    MainThreadCheck &operator=(const MainThreadCheck &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("not created in the main() thread")))
            qFatal("Korvelin: a thread other than main() made the first Qt object");
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("Korvelin"));
    resources::init();
    static WidgetDialogs widgetDialogs;
    installDialogs(widgetDialogs);
    static DesktopShell desktopShell;
    installShell(desktopShell);
    installDesignFontSubstitutes();
    useFullHinting(TForm1::staticMetaObject.className());
    useFullHinting(TWizard::staticMetaObject.className());
}

int runProgram(QApplication &application, const std::function<void(QWidget &)> &whenShown)
{
    prepareApplication();
    QApplication::setWindowIcon(resources::applicationIcon());

    // Creating the main window runs its start-up sequence; its message boxes
    // come before the window is shown.
    TForm1 mainWindow;
    // The wizard's own start-up reads run second, and their error comes now;
    // its window, hidden until New, is built when New first needs it.
    const WizardStart wizardStart = readWizardStart();
    std::optional<TWizard> wizard;
    mainWindow.setWizardMaker([&wizard, wizardStart] { return &wizard.emplace(wizardStart); });

    mainWindow.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, mainWindow.size(),
                                               QApplication::primaryScreen()->availableGeometry()));
    mainWindow.show();
    ShownWatcher watcher(mainWindow, whenShown);
    return application.exec();
}

int startProgram(int &argc, char **argv, const std::function<void(QWidget &)> &whenShown)
{
    FontSystemWarmUp fonts;
    std::optional<QApplication> application;
    {
        const MainThreadCheck check;
        application.emplace(argc, argv);
    }
    monitor::tidyAfterKilledWrites({catalogue::path()});
    // Qt's font database would otherwise load the configuration a second
    // time if it asked while the warm-up is still at it.
    fonts.wait();
    return runProgram(*application, whenShown);
}

} // namespace korvelin
