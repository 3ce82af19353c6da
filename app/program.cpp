#include "app/program.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "monitor/killed_writes.h"
#include "platform/design_font.h"
#include "platform/desktop_shell.h"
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
    QApplication application(argc, argv);
    monitor::tidyAfterKilledWrites({catalogue::path()});
    return runProgram(application, whenShown);
}

} // namespace korvelin
