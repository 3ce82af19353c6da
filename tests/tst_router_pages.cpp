// Every router definition of the default catalogue against whole status
// pages of its router (tests/data/router_pages/<router>/): offline, online,
// dialing and dialupfail, each with the LAN block, the other ports and
// channels, rates and the words that real pages hold. Each page is served on
// 127.0.0.1 and judged by the real monitor, `tgwatch status --json`, with
// the section copied into the monitor profile as activation copies it.
#include "support/local_http_server.h"
#include "support/test_main.h"

#include "monitor/monitor_contract.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "resources/raw_data.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace korvelin;
using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;

namespace {

struct Router {
    const char *section;
    const char *folder;
    const char *wanAddress; // what the online page shows
};

// The catalogue's router definitions and their pages.
const Router kRouters[] = {
    {"ZEK Trellgate 4Port DSL", "zek-trellgate-4port-dsl", "203.0.113.57"},
    {"Elsa Lancom DSL/I-10 (DSL)", "elsa-lancom-dsl-i-10", "198.51.100.181"},
    {"Linksys", "linksys", "203.0.113.200"},
    {"Linksys Kabel/DSL 4-Port (FW 1.42)", "linksys-4port-fw-1.42", "198.51.100.64"},
    {"Netgear FR-220 (FW 3.26)", "netgear-fr-220", "192.0.2.77"},
    {"Netgear RN-110 ISDN", "netgear-rn-110-isdn", "192.0.2.140"},
    {"Nexland ISB-2LAN (FW 4.1)", "nexland-isb-2lan", "203.0.113.91"},
    {"Teledat DSL-Router FW 3.25", "teledat-dsl-router-fw-3.25", "198.51.100.142"},
    {"ZyXEL Presto 240 (FW 2.50)", "zyxel-presto-240-fw-2.50", "203.0.113.131"},
    {"ZyXEL Presto 260 ISDN", "zyxel-presto-260-isdn", "192.0.2.212"},
    {"3Com NetPort 812 DSL", "3com-netport-812-dsl", "198.51.100.206"},
    {"Cisco CR-710 (IOS 12.1)", "cisco-cr-710-ios-12.1", "203.0.113.240"},
    {"Allnet ALL-1294 DSL-Router", "allnet-all-1294-dsl-router", "198.51.100.33"},
    {"Edimax ER-6104 (FW 1.7)", "edimax-er-6104-fw-1.7", "203.0.113.18"},
    {"D-Link DR-520 (FW 2.30)", "d-link-dr-520-fw-2.30", "192.0.2.164"},
    {"Bintec BR-2 Office", "bintec-br-2-office", "203.0.113.166"},
    {"Longshine LR-8841 DSL", "longshine-lr-8841-dsl", "198.51.100.219"},
    {"DrayTek Rigel 2200 (FW 2.1)", "draytek-rigel-2200-fw-2.1", "203.0.113.103"},
    {"US-Robotics USR8000 (FW 1.23)", "us-robotics-usr8000-fw-1.23", "198.51.100.88"},
    {"Umax UR-3200 DSL", "umax-ur-3200-dsl", "192.0.2.58"},
    {"WatchGuard FireCube 10", "watchguard-firecube-10", "203.0.113.211"},
    {"Amit AR-500 DSL", "amit-ar-500-dsl", "192.0.2.199"},
    {"Allied Telesyn AR220E", "allied-telesyn-ar220e", "198.51.100.170"},
};

// Definitions that cannot work as shipped, and why. Each one's "Hint" tells
// the user what to edit (checked below).
struct Unusable {
    const char *section;
    const char *reason;
    const char *hintSays; // a word of the hint that names the edit
};
const Unusable kUnusable[] = {
    {"\"Standleitung\" - IP \xfc"
     "ber Internet",
     "no router and no status page: the line's address comes from the outside check service (ForceIP)",
     "Pr\xfc"
     "fdienst"},
    {"Longshine LR-8841 DSL",
     "BeforeIP holds the placeholder MAC address 00-00-00-00-00-00, which no router shows; the user "
     "puts the router's own WAN MAC address there",
     "MAC-Adresse"},
};

// The edit the Longshine's hint asks for, with the WAN MAC address of the
// router whose pages the corpus holds.
const QByteArray kLongshineWanMac = "00-E0-4C-81-22-31";

QByteArray catalogueBytes()
{
    return resources::rawData(QStringLiteral("INIFILE"));
}

QString pagesDir()
{
    return qEnvironmentVariable("KORVELIN_SOURCE_DIR") + QStringLiteral("/tests/data/router_pages/");
}

struct Judgement {
    QByteArray state;
    QByteArray address;
    QString reason;
    QByteArray output;
};

// The page through the monitor: served on 127.0.0.1, fetched and judged by
// `tgwatch status --json` with the section as its active definition.
Judgement judge(const TestEnvironment &env, const QByteArray &section, const QByteArray &page,
                const QList<QPair<QByteArray, QByteArray>> &edits = {},
                const QStringList &arguments = {QStringLiteral("status"), QStringLiteral("--json")})
{
    const IniDocument catalogue(catalogueBytes());
    QList<QPair<QByteArray, QByteArray>> keys;
    for (const QByteArray &key : catalogue.keyNames(section))
        keys.append({key, catalogue.readString(section, key, "")});
    for (const auto &edit : edits) {
        for (auto &key : keys) {
            if (key.first == edit.first)
                key.second = edit.second;
        }
    }
    IniProfile profile(monitor::kProfileName);
    profile.eraseSection(monitor::kRouterSection);
    profile.writeStrings(monitor::kRouterSection, keys);

    LocalHttpServer router;
    router.setHandler([&](const LocalHttpServer::Request &) {
        return LocalHttpServer::answer(200, "OK", page, {"Content-Type: text/html"});
    });
    TrellgateKey::writeString(monitor::kLanIpValue, router.hostAndPort(), true);

    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), runtime.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    environment.remove(QStringLiteral("no_proxy"));
    environment.remove(QStringLiteral("NO_PROXY"));

    QProcess tgwatch;
    tgwatch.setProcessEnvironment(environment);
    tgwatch.start(qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch"), arguments);
    Judgement result;
    if (!tgwatch.waitForFinished(60000))
        return result;
    result.output = tgwatch.readAllStandardOutput() + tgwatch.readAllStandardError();
    const QJsonObject json = QJsonDocument::fromJson(result.output.trimmed()).object();
    result.state = json.value(QStringLiteral("state")).toString().toLatin1();
    result.address = json.value(QStringLiteral("address")).toString().toLatin1();
    result.reason = json.value(QStringLiteral("reason")).toString();
    return result;
}

const Unusable *unusable(const QByteArray &section)
{
    for (const Unusable &entry : kUnusable) {
        if (section == entry.section)
            return &entry;
    }
    return nullptr;
}

} // namespace

class RouterPagesTest : public QObject {
    Q_OBJECT

private slots:
    // Every section of the catalogue has its pages here, or is listed as
    // unusable as shipped with a reason and a hint that says what to edit.
    void everyDefinitionIsCovered()
    {
        const IniDocument catalogue(catalogueBytes());
        for (const QByteArray &section : catalogue.sectionNames()) {
            bool covered = false;
            for (const Router &router : kRouters)
                covered = covered || section == router.section;
            if (const Unusable *entry = unusable(section)) {
                QVERIFY2(catalogue.readString(section, "Hint", "").contains(entry->hintSays),
                         section.constData());
                continue;
            }
            QVERIFY2(covered, section.constData());
        }
        for (const Router &router : kRouters) {
            QVERIFY2(catalogue.hasSection(router.section), router.section);
            QVERIFY2(
                QFileInfo::exists(pagesDir() + QLatin1String(router.folder) + QStringLiteral("/online.htm")),
                router.folder);
        }
    }

    void pageIsJudgedRight_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("beforeIp"); // an edit of "BeforeIP", or empty
        for (const Router &router : kRouters) {
            const QDir folder(pagesDir() + QLatin1String(router.folder));
            QByteArray beforeIp;
            if (unusable(router.section)) {
                // Only as edited by its hint.
                beforeIp = kLongshineWanMac + "</td></tr><tr><td>IP</td><td>";
            }
            for (const QString &file : folder.entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name)) {
                const QByteArray state = file.section(QLatin1Char('.'), 0, 0).toLatin1();
                const QByteArray address = state == "online" ? QByteArray(router.wanAddress) : QByteArray();
                QTest::newRow((QByteArray(router.folder) + '/' + file.toLatin1()).constData())
                    << QByteArray(router.section) << folder.filePath(file) << state << address << beforeIp;
            }
        }
    }

    void pageIsJudgedRight()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, file);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, beforeIp);
        TestEnvironment env;
        QList<QPair<QByteArray, QByteArray>> edits;
        if (!beforeIp.isEmpty())
            edits.append({"BeforeIP", beforeIp});
        const Judgement result = judge(env, section, TestEnvironment::readFile(file), edits);
        QVERIFY2(result.state == state && result.address == address, result.output.constData());
        // Which rule decided, in the user's language (German without an
        // installed locale of another country).
        QVERIFY2(result.reason.startsWith(QStringLiteral("Regel ")), result.output.constData());
    }

    // `tgwatch explain` reads a saved page (here a capture the monitor
    // wrote) and tells each rule's finding: the LAN block's address is not
    // public, the WAN address is, and rule 2 decided.
    void explainTellsEachRulesFinding()
    {
        TestEnvironment env;
        const QByteArray page =
            TestEnvironment::readFile(pagesDir() + QStringLiteral("draytek-rigel-2200-fw-2.1/online.htm"));
        const QString saved = env.windowsFile(QStringLiteral("tgwatch_con.txt"));
        TestEnvironment::writeFile(saved,
                                   "tgwatch status page capture (connected)\r\nTime: 2002-12-17T10:00:00Z\r\n"
                                   "URL: http://192.168.1.1/doc/online.htm\r\nResult: 200 OK\r\n"
                                       + page);
        const Judgement result =
            judge(env, "DrayTek Rigel 2200 (FW 2.1)", QByteArray(), {}, {QStringLiteral("explain"), saved});
        const QString text = QString::fromLocal8Bit(result.output);
        for (const char *expected :
             {"192.168.1.1 (nicht ", "203.0.113.103 (", "2 Stelle(n)",
              "IsDialing \"Dialing\": nicht gefunden", "Ergebnis: online 203.0.113.103. Regel 2"}) {
            QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(text));
        }
        const Judgement missing = judge(env, "DrayTek Rigel 2200 (FW 2.1)", QByteArray(), {},
                                        {QStringLiteral("explain"), saved + QStringLiteral(".none")});
        QVERIFY2(missing.output.contains(".none"), missing.output.constData());
    }

    // A definition listed as unusable really does not work as shipped: its
    // online page is not read as online with the WAN address.
    void unusableAsShipped()
    {
        TestEnvironment env;
        const QByteArray page =
            TestEnvironment::readFile(pagesDir() + QStringLiteral("longshine-lr-8841-dsl/online.htm"));
        const Judgement result = judge(env, "Longshine LR-8841 DSL", page);
        QVERIFY2(result.state != "online", result.output.constData());
    }
};

KORVELIN_TEST_MAIN(RouterPagesTest)
#include "tst_router_pages.moc"
