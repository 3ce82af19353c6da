// Dotted-address scanner on capture-sized texts.
//
//   bench_ip_scanner                         run the benchmarks
//   bench_ip_scanner --write-capture FILE [MB] [scattered]
//                                            write a synthetic status-page
//                                            capture (default 10 MB), or the
//                                            capture whose entries occur
//                                            nowhere
//   bench_ip_scanner --scan FILE             scan FILE once and print the
//                                            number of entries, to time the
//                                            scanner as a whole process next
//                                            to other tools on the same file
//   bench_ip_scanner --list FILE             the same in the form that the
//                                            wizard pairs

#include "status_page_capture.h"
#include "wizard/ip_scanner.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using korvelin::DottedAddressScanner;
using korvelin::scanDottedAddresses;

constexpr qsizetype kMegabyte = 1 << 20;

// The entries as places in the text, with the scanner's buffers kept from
// one scan to the next.
void scanStatusPage(benchmark::State &state)
{
    const QByteArray text = korvelin::bench::makeStatusPageCapture(state.range(0) * kMegabyte);
    DottedAddressScanner scanner;
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scan(text).size());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(scanStatusPage)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The form the wizard pairs: the entries as places in the capture, which
// the result keeps.
void wizardScanOfStatusPage(benchmark::State &state)
{
    const QByteArray text = korvelin::bench::makeStatusPageCapture(state.range(0) * kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(korvelin::DottedAddresses(text).size());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(wizardScanOfStatusPage)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The list of strings: one string an entry.
void listStatusPage(benchmark::State &state)
{
    const QByteArray text = korvelin::bench::makeStatusPageCapture(state.range(0) * kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(scanDottedAddresses(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(listStatusPage)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Linear growth here (10 MB about ten times 1 MB) shows that entries which
// occur nowhere do not each cost a search of the whole text.
void scanScatteredEntries(benchmark::State &state)
{
    const QByteArray text = korvelin::bench::makeScatteredCapture(state.range(0) * kMegabyte);
    DottedAddressScanner scanner;
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scan(text).size());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(scanScatteredEntries)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

int writeCapture(const char *path, qsizetype megabytes, bool scattered)
{
    const QByteArray text = scattered ? korvelin::bench::makeScatteredCapture(megabytes * kMegabyte)
                                      : korvelin::bench::makeStatusPageCapture(megabytes * kMegabyte);
    FILE *file = std::fopen(path, "wb");
    if (!file || std::fwrite(text.constData(), 1, size_t(text.size()), file) != size_t(text.size())) {
        std::fprintf(stderr, "cannot write %s\n", path);
        if (file)
            std::fclose(file);
        return 1;
    }
    std::fclose(file);
    std::printf("%s: %lld bytes, %lld dots\n", path, static_cast<long long>(text.size()),
                static_cast<long long>(text.count('.')));
    return 0;
}

int scanFile(const char *path, bool asList)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const QByteArray text = file.readAll();
    DottedAddressScanner scanner;
    const qsizetype entries =
        asList ? korvelin::DottedAddresses(text).size() : qsizetype(scanner.scan(text).size());
    std::printf("%lld entries\n", static_cast<long long>(entries));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--write-capture") == 0)
        return writeCapture(argv[2], argc >= 4 ? std::atoll(argv[3]) : 10,
                            argc >= 5 && std::strcmp(argv[4], "scattered") == 0);
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0)
        return scanFile(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return scanFile(argv[2], true);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
