// Insert of a new definition into a catalogue of 10,000 definitions (about
// 10 MB), the two ways the wizard has written it: key by key (17 writes of
// the INI service, each reading, rewriting and syncing the whole file), and
// now in one replace of the file. Each repetition starts from the same
// catalogue (restoring it is not timed), so every insert appends a new
// section at the end.
//
//   bench_insert [--catalogue=PATH] [benchmark flags]
//
// Without --catalogue the catalogue is made by make_catalogue.py next to
// this file.
#include "platform/ini_profile.h"
#include "wizard/definition_writer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using korvelin::IniProfile;

namespace {

QString g_original;  // never written
QString g_catalogue; // the copy each repetition inserts into

const korvelin::wizard::DefinitionFields kFields{QStringLiteral("<tr><td>WAN IP</td><td>"),
                                                 QStringLiteral("<"),
                                                 QStringLiteral("<tr><td>WAN IP</td><td>0.0.0.0"),
                                                 QStringLiteral("<tr><td>"),
                                                 QStringLiteral("status.htm"),
                                                 QStringLiteral("Testbox"),
                                                 QStringLiteral("Testbox 3000 (FW 1.0)"),
                                                 QStringLiteral("www.example.com"),
                                                 QStringLiteral("cgi-bin/hangup"),
                                                 QStringLiteral("xDSL")};

void restore(benchmark::State &state)
{
    state.PauseTiming();
    QFile::remove(g_catalogue);
    if (!QFile::copy(g_original, g_catalogue))
        state.SkipWithError("cannot copy the catalogue");
    state.ResumeTiming();
}

// How the wizard wrote before: one write of the service per key.
void keyByKey(benchmark::State &state)
{
    const auto keys = korvelin::wizard::definitionKeys(kFields, QDate(2026, 12, 16));
    const QByteArray section = kFields.name.toLatin1();
    for (auto _ : state) {
        restore(state);
        IniProfile catalogue(g_catalogue);
        for (const auto &[key, value] : keys)
            catalogue.writeString(section, key, value);
    }
}
BENCHMARK(keyByKey)->Unit(benchmark::kMillisecond)->Iterations(20);

// How it writes now: all 17 keys in one replace.
void oneReplace(benchmark::State &state)
{
    const auto keys = korvelin::wizard::definitionKeys(kFields, QDate(2026, 12, 16));
    const QByteArray section = kFields.name.toLatin1();
    for (auto _ : state) {
        restore(state);
        IniProfile(g_catalogue).writeStrings(section, keys);
    }
}
BENCHMARK(oneReplace)->Unit(benchmark::kMillisecond)->Iterations(20);

// The floor: one value written, the least any change of the file costs
// (read, one copy with the change, write, sync).
void oneKey(benchmark::State &state)
{
    for (auto _ : state) {
        restore(state);
        IniProfile(g_catalogue).writeString(kFields.name.toLatin1(), "Release", "c16.12.2026");
    }
}
BENCHMARK(oneKey)->Unit(benchmark::kMillisecond)->Iterations(20);

QString scriptPath(const char *name)
{
    return QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QString::fromUtf8(name));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--catalogue=", 12) == 0)
            g_original = QString::fromLocal8Bit(argv[i] + 12);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (g_original.isEmpty()) {
        g_original = scratch.filePath(QStringLiteral("original.ini"));
        const std::string command = "python3 '" + scriptPath("make_catalogue.py").toStdString() + "' '"
            + g_original.toStdString() + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "make_catalogue.py failed; pass --catalogue=PATH\n");
            return 1;
        }
    }
    g_catalogue = scratch.filePath(QStringLiteral("Routers.ini"));
    std::printf("catalogue: %lld bytes\n", static_cast<long long>(QFileInfo(g_original).size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
