// The INI service on a catalogue of 10,000 definitions (about 10 MB): list
// the sections, read one value of a section near the end, write one value.
// Every call of the service reads and parses the whole file, so these are
// the costs the program pays per call. Python's configparser does the same
// reads on the same file afterwards, as a yardstick.
//
//   bench_ini_profile [--catalogue=PATH] [--no-python] [benchmark flags]
//   bench_ini_profile --once [--catalogue=PATH]
//
// Without --catalogue the catalogue is made by make_catalogue.py next to this
// file. --once does the two reads once and prints what they found, for timing
// the whole process against "ini_configparser.py PATH --once".
#include "platform/ini_document.h"
#include "platform/ini_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using korvelin::IniDocument;
using korvelin::IniProfile;

namespace {

constexpr const char *kKey = "IsOnlineCheck";

struct Setup {
    QString catalogue;  // read by the read benchmarks, never written
    QString writable;   // a copy for the write benchmark
    QByteArray section; // the tenth section from the end
};

Setup g_setup;

QString scriptPath(const char *name)
{
    return QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QString::fromUtf8(name));
}

std::string shellQuoted(const QString &text)
{
    std::string quoted = "'";
    for (char c : text.toStdString())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// Output of a shell command, empty when it fails.
std::string commandOutput(const std::string &command)
{
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        if (pclose(pipe) != 0)
            output.clear();
    }
    return output;
}

void listSections(benchmark::State &state)
{
    const IniProfile profile(g_setup.catalogue);
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.sectionNames());
}

void readValue(benchmark::State &state)
{
    const IniProfile profile(g_setup.catalogue);
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.readString(g_setup.section, kKey, ""));
}

void writeValue(benchmark::State &state)
{
    // Two values in turn, so that every write changes the file.
    IniProfile profile(g_setup.writable);
    bool flip = false;
    for (auto _ : state) {
        profile.writeString(g_setup.section, kKey, flip ? "<td>online</td>" : "<td>verbunden</td>");
        flip = !flip;
    }
}

// The parts of a read without the file: the parse, and a lookup in a
// document parsed once.
void parseOnly(benchmark::State &state)
{
    const QByteArray bytes = readAll(g_setup.catalogue);
    for (auto _ : state)
        benchmark::DoNotOptimize(IniDocument(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void lookupOnly(benchmark::State &state)
{
    const IniDocument document(readAll(g_setup.catalogue));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.readString(g_setup.section, kKey, ""));
}

// Keeps the median real time of each benchmark (in its unit, milliseconds
// for the ones compared) besides printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions the library's own median wins; without, the
            // one run is the figure.
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                m_times[name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double medianMs(const std::string &name) const
    {
        if (auto median = m_medians.find(name); median != m_medians.end())
            return median->second;
        auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty())
            return 0;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

void compareWithConfigparser(const MedianReporter &reporter)
{
    std::printf("\nconfigparser on the same file (median of its own repeats):\n");
    std::fflush(stdout);
    const std::string output = commandOutput("python3 " + shellQuoted(scriptPath("ini_configparser.py")) + " "
                                             + shellQuoted(g_setup.catalogue));
    const QJsonObject python = QJsonDocument::fromJson(QByteArray::fromStdString(output)).object();
    if (python.isEmpty()) {
        std::printf("  configparser did not run\n");
        return;
    }
    std::printf("  %-14s %10s %16s %22s\n", "", "ours ms", "configparser ms", "configparser / ours");
    const std::pair<const char *, const char *> rows[] = {{"listSections", "sections"},
                                                          {"readValue", "read"}};
    for (const auto &[ours, theirs] : rows) {
        const double ourMs = reporter.medianMs(ours);
        const double theirMs = python.value(QLatin1String(theirs)).toDouble();
        std::printf("  %-14s %10.3f %16.3f %21.1fx\n", ours, ourMs, theirMs,
                    ourMs > 0 ? theirMs / ourMs : 0.0);
    }
}

// Removes our own flags from argv, leaving the benchmark library's.
struct Options {
    QString catalogue;
    bool once = false;
    bool python = true;
};

Options takeOptions(int &argc, char **argv)
{
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--catalogue=", 12) == 0)
            options.catalogue = QString::fromLocal8Bit(arg + 12);
        else if (std::strcmp(arg, "--once") == 0)
            options.once = true;
        else if (std::strcmp(arg, "--no-python") == 0)
            options.python = false;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = takeOptions(argc, argv);

    QTemporaryDir scratch;
    g_setup.catalogue = options.catalogue;
    if (g_setup.catalogue.isEmpty()) {
        g_setup.catalogue = scratch.filePath(QStringLiteral("Routers.ini"));
        const std::string command =
            "python3 " + shellQuoted(scriptPath("make_catalogue.py")) + " " + shellQuoted(g_setup.catalogue);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "make_catalogue.py failed; pass --catalogue=PATH\n");
            return 1;
        }
    }
    // Finding the section is not part of any timing.
    const QList<QByteArray> all = IniDocument(readAll(g_setup.catalogue)).sectionNames(INT_MAX);
    if (all.size() < 10) {
        std::fprintf(stderr, "the catalogue has fewer than 10 sections\n");
        return 1;
    }
    g_setup.section = all[all.size() - 10];

    if (options.once) {
        const IniProfile profile(g_setup.catalogue);
        const qsizetype listed = profile.sectionNames().size();
        const QByteArray value = profile.readString(g_setup.section, kKey, "");
        std::printf("%lld %s\n", static_cast<long long>(listed), value.constData());
        return 0;
    }

    g_setup.writable = scratch.filePath(QStringLiteral("Routers-write.ini"));
    QFile::remove(g_setup.writable);
    if (!QFile::copy(g_setup.catalogue, g_setup.writable)) {
        std::fprintf(stderr, "cannot copy the catalogue to %s\n", qPrintable(g_setup.writable));
        return 1;
    }
    QFile::setPermissions(g_setup.writable, QFile::ReadOwner | QFile::WriteOwner);

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("listSections", listSections)->Unit(ms);
    benchmark::RegisterBenchmark("readValue", readValue)->Unit(ms);
    benchmark::RegisterBenchmark("writeValue", writeValue)->Unit(ms);
    benchmark::RegisterBenchmark("parseOnly", parseOnly)->Unit(ms);
    benchmark::RegisterBenchmark("lookupOnly", lookupOnly)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colours only for a terminal, so a saved report stays readable.
    MedianReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (options.python)
        compareWithConfigparser(reporter);
    return 0;
}
