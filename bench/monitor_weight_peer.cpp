// The floor for the monitor's memory: the least a program on our stack can
// be that watches a router. It links QtCore and libcurl alone, runs Qt's
// event loop and fetches URL every INTERVAL_MS (default 1000) with libcurl,
// keeping the page and the first dotted address on it, as `tgwatch watch`
// does with the active definition. Run by bench/monitor_weight.sh beside
// the monitor.
//   monitor_weight_peer URL [INTERVAL_MS]

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <curl/curl.h>

#include <cstdio>

namespace {

size_t append(char *data, size_t size, size_t count, void *page)
{
    static_cast<QByteArray *>(page)->append(data, qsizetype(size * count));
    return size * count;
}

QByteArray fetch(const QByteArray &url)
{
    QByteArray page;
    CURL *curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: monitor_weight_peer URL [INTERVAL_MS]\n", stderr);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QByteArray url = argv[1];
    const int interval = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const QRegularExpression address(QStringLiteral("\\b(\\d{1,3}\\.){3}\\d{1,3}\\b"));
    QByteArray lastAddress;
    long polls = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        const QByteArray page = fetch(url);
        const QRegularExpressionMatch match = address.match(QString::fromLatin1(page));
        lastAddress = match.captured(0).toLatin1();
        std::printf("%ld %s\n", ++polls, lastAddress.constData());
        std::fflush(stdout);
    });
    timer.start(interval);
    const int code = QCoreApplication::exec();
    curl_global_cleanup();
    return code;
}
