// A keystroke in the wizard's Name field (Edit5) on a big catalogue that has
// not changed: each one runs the duplicate-name test, which lists the
// catalogue's sections. Also prints how often the catalogue was read from
// disk while typing.
//
//   bench_wizard_keystroke --catalogue=PATH [benchmark flags]
//
// Make the catalogue with bench/make_catalogue.py (10,000 definitions, about
// 10 MB). It is copied next to a stand-in program directory, and typing
// starts once the copy's last change lies two seconds back: a file changed
// more recently is read again on every call, by design (platform/ini_cache.h).
#include "catalogue/catalogue.h"
#include "platform/dialogs.h"
#include "platform/file_stamp.h"
#include "platform/ini_cache.h"
#include "platform/paths.h"
#include "resources/resources.h"
#include "wizard/twizard.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace korvelin;

namespace {

QString g_catalogue;

// Answers every box without a window (a name that exists would ask).
class SilentDialogs : public Dialogs {
public:
    DialogButton messageBox(const QString &, const QString &, DialogIcon,
                            const QList<DialogButton> &buttons) override
    {
        return buttons.first();
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &, int) override
    {
        return std::nullopt;
    }
};

struct Fixture {
    QTemporaryDir dir;
    SilentDialogs silent;
    ScopedDialogs dialogs{silent};
    std::unique_ptr<ScopedProgramDirectory> program;
    std::unique_ptr<TWizard> wizard;
    QLineEdit *name = nullptr;

    Fixture()
    {
        qputenv("WINDIR", QFile::encodeName(dir.filePath(QStringLiteral("windows"))));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
        program = std::make_unique<ScopedProgramDirectory>(dir.path());
        if (!QFile::copy(g_catalogue, catalogue::path())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(g_catalogue));
            std::exit(1);
        }
        const std::int64_t left = settledAt(*fileStampOf(catalogue::path())) - wallClockNs();
        if (left > 0)
            QThread::usleep(static_cast<unsigned long>(left / 1000 + 10'000));
        wizard = std::make_unique<TWizard>();
        name = wizard->findChild<QLineEdit *>(QStringLiteral("Edit5"));
        name->setText(QStringLiteral("Arvo DSL 1"));
    }
};

void press(QLineEdit *edit, Qt::Key key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &up);
}

// One character typed, then taken back: two keystrokes an iteration.
void typeInName(benchmark::State &state)
{
    static Fixture f;
    const quint64 reads = ini_cache::diskReads();
    for (auto _ : state) {
        press(f.name, Qt::Key_7, QStringLiteral("7"));
        press(f.name, Qt::Key_Backspace, QString());
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["keystroke_us"] = benchmark::Counter(
        double(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["disk_reads"] = double(ini_cache::diskReads() - reads);
}
BENCHMARK(typeInName)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--catalogue=", 12) == 0)
            g_catalogue = QString::fromLocal8Bit(argv[i] + 12);
    }
    if (g_catalogue.isEmpty()) {
        std::fprintf(stderr, "usage: %s --catalogue=PATH [benchmark flags]\n", argv[0]);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    resources::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
