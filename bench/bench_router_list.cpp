// The router list on a big catalogue: filling the list, and the details of
// one entry (what each selection change costs).
//   ./build-bench/bench/bench_router_list [--benchmark_repetitions=5]
#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "resources/resources.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace korvelin;

namespace {

constexpr int kSections = 10000;

// Answers every question with No (keep the catalogue) without a window.
class SilentDialogs : public Dialogs {
public:
    DialogButton messageBox(const QString &, const QString &, DialogIcon,
                            const QList<DialogButton> &buttons) override
    {
        // No wins wherever it stands in the list; otherwise the first button is taken, so the list
        // must not be empty.
        return buttons.contains(DialogButton::No) ? DialogButton::No : buttons.first();
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &, int) override
    {
        return std::nullopt;
    }
};

QByteArray bigCatalogue()
{
    QByteArray text;
    // Reserves 10 MB at once; a section is shorter than 1000 bytes, so the appends never have to
    // move the text.
    text.reserve(kSections * 1000);
    for (int i = 0; i < kSections; ++i) {
        // The running number keeps each section name unique although the other two repeat: 997
        // gives "Router 997 Netgear FR-0 (FW 1.47)".
        text += "[Router " + QByteArray::number(i) + " Netgear FR-" + QByteArray::number(i % 997) + " (FW 1."
            + QByteArray::number(i % 50) + ")]\r\n";
        text += "Author=autor" + QByteArray::number(i)
            + "@orvane.example\r\nRelease=u02.09.2001\r\nBrand=Router" + QByteArray::number(i)
            + "\r\nDomain=www.netgear.example\r\n"
              "xDSLConnect=cgi-bin/dial?RC=@&A=H&M=0&T=2000\r\nxDSLDisconnect=cgi-bin/dial?RC=@&A=H&M=1\r\n"
              "ModemConnect=none\r\nModemDisconnect=none\r\nStatusSite=status.htm\r\n"
              "BeforeIP=<td class=\"label\">WAN IP Address</td><td class=\"value\">\r\nAfterIP=<\r\n"
              "NotOnlineCheck=<td class=\"value\">0.0.0.0\r\nIsOnlineCheck=<td clas\r\nIsDSLCheck=PPPoE\r\n"
              "IsStaticCheck=~~\r\nIsDynamicCheck=~~\r\nIsDynamicOffline=<td class=\"value\">0.0.0.0\r\n"
              "IsDynamicReconf=reconfiguring...\r\nIsUnreachCheck=unreachable\r\nIsDialing=dialing\r\n"
              "IsError=dialupfail\r\nDHCPFixed=1\r\n";
        // Marks sections 0, 10, 20 and so on, 1,000 of the 10,000.
        if (i % 10 == 0)
            text += "NewINI=True\r\n";
    }
    return text;
}

// Member order matters: destruction runs backwards, so the form goes first, while the program
// directory, the dialogs and the temporary directory still exist. The two pointers are filled in
// the constructor body because their objects need the set-up done there.
struct Fixture {
    QTemporaryDir dir;
    SilentDialogs silent;
    ScopedDialogs dialogs{silent};
    std::unique_ptr<ScopedProgramDirectory> program;
    std::unique_ptr<TForm1> form;

    Fixture()
    {
        qputenv("WINDIR", QFile::encodeName(dir.filePath(QStringLiteral("windows"))));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
        // Has to come before catalogue::path(), which builds on the program directory.
        program = std::make_unique<ScopedProgramDirectory>(dir.path());
        QFile file(catalogue::path());
        file.open(QIODevice::WriteOnly);
        file.write(bigCatalogue());
        file.close();
        // Made last, when the environment is redirected and the closed catalogue file is complete.
        form = std::make_unique<TForm1>();
    }
};

QListWidget *list(Fixture &f)
{
    return f.form->findChild<QListWidget *>(QStringLiteral("ListView1"));
}

Fixture &fixture()
{
    // Built on the first call, from within a benchmark, when main has already made the
    // QApplication that widgets need. All the benchmarks share it, so the list's contents carry
    // over from one to the next.
    static Fixture f;
    return f;
}

void BM_MyLoadRouters(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Emptying the list is kept out of the timing, so each timed call fills an empty list.
        state.PauseTiming();
        list(f)->clear();
        state.ResumeTiming();
        f.form->MyLoadRouters();
    }
    state.counters["entries"] = list(f)->count();
}
BENCHMARK(BM_MyLoadRouters)->Unit(benchmark::kMillisecond);

void BM_MyInfoLastEntry(benchmark::State &state)
{
    Fixture &f = fixture();
    // Expects a filled list, as an empty one would give -1. In a full run the entries come from
    // BM_MyLoadRouters, which is registered earlier.
    const int last = list(f)->count() - 1;
    for (auto _ : state)
        f.form->MyInfo(last);
}
BENCHMARK(BM_MyInfoLastEntry)->Unit(benchmark::kMillisecond);

// Unlike BM_MyLoadRouters, this leaves the list as it is between calls.
void BM_ReloadWithNothingNew(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.form->MyLoadRouters();
}
BENCHMARK(BM_ReloadWithNothingNew)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    resources::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
