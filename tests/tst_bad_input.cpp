// Input that is broken, huge or hostile, a Windows directory that cannot be
// written, and a monitor that never ends: each gives a clear message or
// works soundly, and no file of the user's is lost or changed.
//
// A "LanIP" that is not text is reported at the wizard's start; that is
// shown in tst_wizard_fields.
#include "support/local_http_server.h"
#include "support/small_file_system.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "resources/resources.h"
#include "wizard/definition_writer.h"
#include "wizard/twizard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QLineEdit>
#include <QTabWidget>

#include <cerrno>
#include <csignal>
#include <functional>
#include <random>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

const QString kToolVersion = QStringLiteral("3.0.0.2");
const QString kOfflineWarning = QStringLiteral("Please make sure, that your router is currently offline!");
const QString kOnlineWarning = QStringLiteral("Please make sure, that your router is currently online!");
constexpr qint64 kMegabyte = 1024 * 1024;
// Room for the monitor profile and the stand-in's captures.
constexpr qint64 kWindowsDirectorySize = 256 * 1024;

// --- Files -----------------------------------------------------------------

// What tells whether a file was left alone: the same inode (it was not
// replaced), the same modification time (not written in place), the same
// bytes.
struct FileState {
    ino_t inode = 0;
    qint64 modifiedNs = -1;
    qint64 size = -1;
    QByteArray digest;

    bool operator==(const FileState &) const = default;
};

FileState fileState(const QString &path)
{
    FileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.inode = info.st_ino;
    state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.size = info.st_size;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
        state.digest = hash.result();
    return state;
}

QStringList entriesOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

// Writes a file of `size` bytes from the parts that `next` hands out, without
// holding the whole file in memory.
void writeGenerated(const QString &path, qint64 size, const std::function<QByteArray()> &next)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 written = 0; written < size;) {
        const QByteArray part = next();
        written += file.write(part.constData(), qMin<qint64>(part.size(), size - written));
    }
}

void writeExecutable(const QString &path, const QByteArray &script)
{
    TestEnvironment::writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray defaultCatalogue()
{
    return resources::rawData(QStringLiteral("INIFILE"));
}

QList<QByteArray> captionsFrom(QListWidget *list, int from)
{
    QList<QByteArray> captions;
    for (int i = from; i < list->count(); ++i)
        captions.append(toAnsi(list->item(i)->text()));
    return captions;
}

// --- Catalogues --------------------------------------------------------------

// A definition whose name and Brand hold a NUL, then random bytes: every
// byte value, CR, LF, NUL, "[" and "]" among them, the same on every run.
const QByteArray kBinaryName("Bin\xE4r\0Router", 11);
const QByteArray kBinaryBrand("Bin\0\xE4r", 6);

void writeBinaryCatalogue(const QString &path, qint64 size)
{
    std::mt19937 engine(20020305);
    bool first = true;
    writeGenerated(path, size, [&] {
        QByteArray part(kMegabyte, Qt::Uninitialized);
        for (char &c : part)
            c = char(engine() & 0xFF);
        if (first)
            part.prepend("[" + kBinaryName + "]\r\nRelease=c01.02.2003\r\nBrand=" + kBinaryBrand
                         + "\r\nNewINI=True\r\n");
        first = false;
        return part;
    });
}

// The default catalogue again and again; every copy after the first numbers
// its sections, so that each name is new.
void writeRepeatedCatalogue(const QString &path, qint64 size)
{
    const QByteArray base = defaultCatalogue();
    int copy = 0;
    writeGenerated(path, size, [&] {
        if (copy++ == 0)
            return base;
        QByteArray numbered = "\r\n" + base;
        return numbered.replace("\r\n[", "\r\n[" + QByteArray::number(copy) + ' ');
    });
}

// --- Captures ----------------------------------------------------------------

const QByteArray kHeader = "tgwatch\r\nTime: 2002-03-05\r\nURL: http://192.168.2.1/st.htm\r\nResult: 200\r\n";
const QByteArray kForty(40, 'x');
const QByteArray kOfflineTail = kForty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>";
const QByteArray kOnlineTail = kForty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>";

// Lines of markup without any dotted number, `size` bytes of them.
QByteArray fillerPage(qint64 size, const QByteArray &lineEnd)
{
    const QByteArray line = "<tr><td>Zeile</td><td>ohne Adresse</td></tr>" + lineEnd;
    QByteArray page;
    page.reserve(size + line.size());
    while (page.size() < size)
        page += line;
    return page;
}

// --- Processes ---------------------------------------------------------------

// Running, as opposed to gone or ended and not yet collected.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

// Processes whose command line names something in the directory.
QList<qint64> processesRunningFrom(const QString &directory)
{
    QList<qint64> found;
    const QByteArray needle = QFile::encodeName(directory);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle) && processRuns(pid))
            found.append(pid);
    }
    return found;
}

// --- The wizard --------------------------------------------------------------

struct Wizard {
    TestEnvironment env;
    ScopedLangCountry english{1};
    TWizard wizard;

    Wizard()
    {
        edit(1)->setText(QStringLiteral("192.168.2.1"));
        edit(4)->setText(QStringLiteral("st.htm"));
    }
    QLineEdit *edit(int n) { return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n)); }
    int page() { return control<QTabWidget>(wizard, QStringLiteral("PageControl1"))->currentIndex(); }
    QList<QByteArray> markers()
    {
        return {toAnsi(edit(5)->text()), toAnsi(edit(6)->text()), toAnsi(edit(7)->text()),
                toAnsi(edit(8)->text())};
    }

    // A monitor that copies the prepared capture for its argument into place.
    void monitorServes(const QByteArray &offlineCapture, const QByteArray &onlineCapture)
    {
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("unc.page")), offlineCapture);
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("con.page")), onlineCapture);
        writeExecutable(env.windowsFile(monitor::kExecutableName),
                        "#!/bin/sh\n"
                        "cd \"$(dirname \"$0\")\"\n"
                        "case \"$1\" in\n"
                        "  unconnected) cp unc.page tgwatch_unc.txt ;;\n"
                        "  connected) cp con.page tgwatch_con.txt ;;\n"
                        "esac\n");
    }
};

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    // --- A binary or huge catalogue --------------------------------------

    void binaryOrHugeCatalogueIsListedAndLeftAlone_data()
    {
        QTest::addColumn<bool>("binary"); // else the default's definitions, repeated
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("recorded"); // the version in the registry
        QTest::addColumn<QByteArray>("firstName");
        QTest::addColumn<QString>("details");
        QTest::addColumn<bool>("userMade");
        QTest::addColumn<QByteArray>("brand");

        const QByteArray standleitung = "\"Standleitung\" - IP \xFC"
                                        "ber Internet";
        QTest::newRow("binary, older version kept") << true << 256 * 1024LL << "2.1.0.0" << kBinaryName
                                                    << "Created on 01.02.2003" << true << kBinaryBrand;
        QTest::newRow("binary, 100 MB") << true << 100 * kMegabyte << kToolVersion << kBinaryName
                                        << "Created on 01.02.2003" << true << kBinaryBrand;
        QTest::newRow("definitions, 100 MB")
            << false << 100 * kMegabyte << kToolVersion << standleitung << "Created on 14.03.2001" << false
            << QByteArray("Standleitung");
    }

    void binaryOrHugeCatalogueIsListedAndLeftAlone()
    {
        QFETCH(bool, binary);
        QFETCH(qint64, size);
        QFETCH(QString, recorded);
        QFETCH(QByteArray, firstName);
        QFETCH(QString, details);
        QFETCH(bool, userMade);
        QFETCH(QByteArray, brand);

        TestEnvironment env;
        ScopedLangCountry english(1);
        if (binary)
            writeBinaryCatalogue(catalogue::path(), size);
        else
            writeRepeatedCatalogue(catalogue::path(), size);
        TrellgateKey::writeString(QStringLiteral("Korvelin"), recorded, true);
        const bool asked = recorded != kToolVersion;
        if (asked)
            env.dialogs().answer(DialogButton::No);
        const FileState before = fileState(catalogue::path());

        TForm1 form;
        QVERIFY(showWindow(form));
        auto *list = control<QListWidget>(form, QStringLiteral("ListView1"));
        QVERIFY(list->count() > 3);
        QCOMPARE(toAnsi(list->item(2)->text()), firstName);
        if (!binary) {
            const QList<QByteArray> names = IniDocument(defaultCatalogue()).sectionNames();
            QCOMPARE(captionsFrom(list, 2).first(names.size()), names);
        }

        // The fixed entries, the last listed one, then the known one.
        for (int row : {0, 1, int(list->count() - 1), 2})
            clickEntry(list, row);
        QCOMPARE(controlText(form, QStringLiteral("Label5")), details);
        QCOMPARE(control<QAbstractButton>(form, QStringLiteral("BitBtn5"))->isVisible(), userMade);

        env.dialogs().answer(DialogButton::Yes);
        click(form, QStringLiteral("BitBtn1"));
        QVERIFY(!form.isVisible()); // activated: the program ends
        const IniProfile profile(monitor::kProfileName);
        QCOMPARE(profile.readString("Trellgate", "Brand", ""), brand);

        for (const ShownDialog &shown : env.dialogs().shown())
            QVERIFY2(shown.title != QLatin1String("Korvelin"), qPrintable(shown.text));
        QCOMPARE(env.dialogs().shown().size(), asked ? 3 : 2); // question, activation, notice
        QVERIFY(fileState(catalogue::path()) == before);
    }

    // --- Line ends and a byte-order mark ----------------------------------

    void catalogueFollowsTheProfileRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("hidden");      // leading sections that cannot be seen
        QTest::addColumn<QString>("details"); // of list entry 2

        const QByteArray crLf = defaultCatalogue();
        const QByteArray lfOnly = QByteArray(crLf).replace("\r\n", "\n");
        const QByteArray crOnly = QByteArray(crLf).replace("\r\n", "\r");
        const QByteArray bom = "\xEF\xBB\xBF";
        QTest::newRow("LF only") << lfOnly << 0 << "Created on 14.03.2001";
        QTest::newRow("CR only") << crOnly << 0 << "Created on 14.03.2001";
        // The mark belongs to the first line, which is then no section
        // header: the first definition and its keys cannot be read.
        QTest::newRow("byte-order mark") << bom + crLf << 1 << "Updated on 18.06.2002";
        QTest::newRow("byte-order mark, LF only") << bom + lfOnly << 1 << "Updated on 18.06.2002";
    }

    void catalogueFollowsTheProfileRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, hidden);
        QFETCH(QString, details);

        TestEnvironment env;
        ScopedLangCountry english(1);
        TestEnvironment::writeFile(catalogue::path(), bytes);
        TrellgateKey::writeString(QStringLiteral("Korvelin"), kToolVersion, true);
        const FileState before = fileState(catalogue::path());
        // What the same definitions give with CR LF line ends.
        const IniDocument reference(defaultCatalogue());
        const QList<QByteArray> names = reference.sectionNames().mid(hidden);

        TForm1 form;
        QVERIFY(showWindow(form));
        auto *list = control<QListWidget>(form, QStringLiteral("ListView1"));
        QCOMPARE(captionsFrom(list, 2), names);
        clickEntry(list, 2);
        QCOMPARE(controlText(form, QStringLiteral("Label5")), details);

        env.dialogs().answer(DialogButton::Yes);
        click(form, QStringLiteral("BitBtn1"));
        QVERIFY(!form.isVisible());
        const IniDocument profile = IniProfile(monitor::kProfileName).load();
        const QList<QByteArray> keys = reference.keyNames(names.first());
        QCOMPARE(profile.keyNames("Trellgate"), keys);
        for (const QByteArray &key : keys)
            QCOMPARE(profile.readString("Trellgate", key, "-"),
                     reference.readString(names.first(), key, "-"));
        // The confirmation and the "is active" box; a byte-order mark is
        // explained at start as well.
        QCOMPARE(env.dialogs().shown().size(), hidden ? 3 : 2);
        if (hidden)
            QVERIFY(env.dialogs().shown().first().text.contains(QStringLiteral("byte order mark")));
        QVERIFY(fileState(catalogue::path()) == before);

        // A new definition goes behind the old bytes, which stay as they are.
        wizard::writeDefinition({QStringLiteral("Before"), QStringLiteral("<"),
                                 QStringLiteral("Before0.0.0.0"), QStringLiteral("Before"),
                                 QStringLiteral("st.htm"), QStringLiteral("Neu"), QStringLiteral("Neu 1000"),
                                 QStringLiteral("www.example.com"), QString(), QStringLiteral("xDSL")},
                                QDate(2002, 3, 5));
        QVERIFY(TestEnvironment::readFile(catalogue::path()).startsWith(bytes));
        form.MyLoadRouters();
        QCOMPARE(list->count(), 2 + names.size() + 1);
        QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("Neu 1000"));
        QCOMPARE(IniProfile(catalogue::path()).readString("Neu 1000", "Brand", ""), QByteArray("Neu"));
    }

    // --- Huge captures and captures holding NUL ---------------------------

    void hugeOrNulCapture_data()
    {
        QTest::addColumn<qint64>("fillerSize");  // lines of markup before the page's end
        QTest::addColumn<QByteArray>("lineEnd"); // of the capture files
        QTest::addColumn<QByteArray>("offlineTail");
        QTest::addColumn<QByteArray>("onlineTail");
        QTest::addColumn<QList<QByteArray>>("markers");

        const QList<QByteArray> statusTable{"connected<br>wanip:", "<", "connected<br>wanip:0.0.0.0",
                                            "connecte"};
        QTest::newRow("50 MB") << 50 * kMegabyte << QByteArray("\r\n") << kOfflineTail << kOnlineTail
                               << statusTable;
        QTest::newRow("50 MB, LF only")
            << 50 * kMegabyte << QByteArray("\n") << kOfflineTail << kOnlineTail << statusTable;

        // NUL before, inside and right after the markers, and in the lines
        // the monitor writes before the page.
        const QByteArray nul(1, '\0');
        const QByteArray before = QByteArray("x\0x\0", 4) + QByteArray(36, 'x') + "\r\n" + kForty;
        QTest::newRow("NUL bytes") << 0LL << QByteArray("\r\n")
                                   << before + "status:discon" + nul + "nected<br>wan" + nul
                + "ip:0.0.0.0<br>mask:0.0.0.0<br>"
                                   << before + "status:con" + nul + "nected<br>wan" + nul + "ip:203.0.113.30"
                + nul + "<br>mask:255.255.255.0<br>"
                                   << QList<QByteArray>{"con" + nul + "nected<br>wan" + nul + "ip:", nul,
                                                        "con" + nul + "nected<br>wan" + nul + "ip:0.0.0.0",
                                                        "con" + nul + "nect"};
    }

    void hugeOrNulCapture()
    {
        QFETCH(qint64, fillerSize);
        QFETCH(QByteArray, lineEnd);
        QFETCH(QByteArray, offlineTail);
        QFETCH(QByteArray, onlineTail);
        QFETCH(QList<QByteArray>, markers);

        Wizard w;
        const QByteArray header = QByteArray("tgwatch\0capture", 15) + lineEnd + "Time: 2002-03-05" + lineEnd
            + "URL: http://192.168.2.1/st.htm" + lineEnd + "Result: 200" + lineEnd;
        const QByteArray filler = fillerPage(fillerSize, lineEnd);
        w.monitorServes(header + filler + offlineTail, header + filler + onlineTail);
        for (DialogButton answer : {DialogButton::Ok, DialogButton::Ok, DialogButton::Yes})
            w.env.dialogs().answer(answer);
        w.wizard.BitBtn1Click();

        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{kOfflineWarning, kOnlineWarning,
                              QStringLiteral("Is 203.0.113.30 your current IP?")}));
        QCOMPARE(w.markers(), markers);
        QCOMPARE(w.page(), 1);
        // The whole page is kept, line ends made CR LF.
        const QByteArray crLfFiller =
            lineEnd == "\r\n" ? filler : QByteArray(filler).replace(lineEnd, "\r\n");
        QVERIFY(w.wizard.offlineText() == crLfFiller + offlineTail);
        QVERIFY(w.wizard.onlineText() == crLfFiller + onlineTail);

        // Insert carries the markers into the catalogue byte for byte.
        w.edit(10)->setText(QStringLiteral("Testbox"));
        w.edit(11)->setText(QStringLiteral("Testbox 3000"));
        w.edit(12)->setText(QStringLiteral("www.testbox.example"));
        click(w.wizard, QStringLiteral("BitBtn3"));
        const IniDocument written = IniProfile(catalogue::path()).load();
        QCOMPARE((QList<QByteArray>{written.readString("Testbox 3000", "BeforeIP", "-"),
                                    written.readString("Testbox 3000", "AfterIP", "-"),
                                    written.readString("Testbox 3000", "NotOnlineCheck", "-"),
                                    written.readString("Testbox 3000", "IsOnlineCheck", "-")}),
                 markers);
    }

    // --- A Windows directory that cannot be written ------------------------

    void unwritableWindowsDirectory_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("activate"); // else Detect
        QTest::addColumn<QString>("message");

        const QString detect = QStringLiteral("nach TgWatch.ini kann nicht geschrieben werden.");
        const QString activate = QStringLiteral("nach Tgwatch.ini kann nicht geschrieben werden.");
        for (const char *place : {"read-only profile", "read-only file system", "full file system"}) {
            QTest::addRow("Detect, %s", place) << place << false << detect;
            QTest::addRow("Activate, %s", place) << place << true << activate;
        }
    }

    void unwritableWindowsDirectory()
    {
        QFETCH(QString, place);
        QFETCH(bool, activate);
        QFETCH(QString, message);

        TestEnvironment env;
        ScopedLangCountry english(1);
        SmallFileSystem fileSystem(kWindowsDirectorySize);
        if (place != QLatin1String("read-only profile") && !fileSystem.mountOver(env.windowsDir()))
            QSKIP("mounting a small file system needs the right to mount");
        const QString profilePath = env.windowsFile(QStringLiteral("TgWatch.ini"));
        const QByteArray profile = "[Trellgate]\r\nBrand=Alt\r\nStatusSite=alt.htm\r\n";
        TestEnvironment::writeFile(profilePath, profile);
        writeExecutable(env.windowsFile(monitor::kExecutableName), "#!/bin/sh\nexit 0\n");
        if (place == QLatin1String("read-only profile"))
            QFile::setPermissions(profilePath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        else if (place == QLatin1String("read-only file system"))
            QVERIFY(fileSystem.makeReadOnly());
        else
            fileSystem.fill(0);
        const QStringList entries = entriesOf(env.windowsDir());

        if (activate) {
            TForm1 form;
            QVERIFY(showWindow(form));
            clickEntry(control<QListWidget>(form, QStringLiteral("ListView1")), 3);
            env.dialogs().answer(DialogButton::Yes);
            click(form, QStringLiteral("BitBtn1"));
            QVERIFY(form.isVisible()); // the program goes on
        } else {
            TWizard wizard;
            control<QLineEdit>(wizard, QStringLiteral("Edit1"))->setText(QStringLiteral("192.168.2.1"));
            control<QLineEdit>(wizard, QStringLiteral("Edit4"))->setText(QStringLiteral("st.htm"));
            env.dialogs().answer(DialogButton::Ok);
            wizard.BitBtn1Click();
            QCOMPARE(env.dialogs().shownTexts().first(), kOfflineWarning); // and no online warning
        }

        const ShownDialog last = env.dialogs().shown().last();
        QCOMPARE(last.title, QStringLiteral("Korvelin"));
        QCOMPARE(last.icon, DialogIcon::Error);
        QCOMPARE(last.text, message);
        QCOMPARE(env.dialogs().shown().size(), 2);
        QCOMPARE(TestEnvironment::readFile(profilePath), profile);
        QCOMPARE(entriesOf(env.windowsDir()), entries); // no temporary file left
    }

    void captureThatDoesNotFitIsNotTakenFromAnEarlierRun_data()
    {
        QTest::addColumn<qint64>("pageSize");
        // Smaller than a file's write buffer, the page reaches the disk only
        // when the capture is closed; larger, already while it is written.
        QTest::newRow("12 KB page") << 12 * 1024LL;
        QTest::newRow("64 KB page") << 64 * 1024LL;
    }

    void captureThatDoesNotFitIsNotTakenFromAnEarlierRun()
    {
        QFETCH(qint64, pageSize);
        Wizard w;
        SmallFileSystem fileSystem(kWindowsDirectorySize);
        if (!fileSystem.mountOver(w.env.windowsDir()))
            QSKIP("mounting a small file system needs the right to mount");
        // The stand-in monitor reads the same registry store as this process.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(w.env.configDir()));
        const auto restoreConfig = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfig); });
        const QString standIn =
            qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
        QVERIFY2(QFile::exists(standIn), qPrintable(standIn));
        QVERIFY(QFile::link(standIn, w.env.windowsFile(monitor::kExecutableName)));

        // A page larger than the room left, and captures of an earlier run.
        LocalHttpServer router;
        router.setHandler([pageSize](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", fillerPage(pageSize, "\r\n") + "0.0.0.0");
        });
        TestEnvironment::writeFile(w.env.windowsFile(QStringLiteral("TgWatch.ini")),
                                   "[Trellgate]\r\nStatusSite=alt.htm\r\n");
        TestEnvironment::writeFile(w.env.windowsFile(monitor::kOfflineCapture),
                                   "h\r\nh\r\nh\r\nh\r\n>0.0.0.0<");
        TestEnvironment::writeFile(w.env.windowsFile(monitor::kOnlineCapture),
                                   "h\r\nh\r\nh\r\nh\r\n>203.0.113.30<");
        fileSystem.fill(2);

        w.edit(1)->setText(router.hostAndPort());
        w.edit(4)->setText(QStringLiteral("status.htm"));
        w.env.dialogs().answer(DialogButton::Ok);
        w.wizard.BitBtn1Click();

        // The monitor's exit code says it could not write the capture: the
        // user learns it at once, before the online step.
        QCOMPARE(router.requests().size(), 1);
        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{kOfflineWarning,
                              QStringLiteral("The status page could not be captured.\r\r"
                                             "The monitor could not write its capture file.")}));
        QCOMPARE(w.env.dialogs().shown().last().title, QStringLiteral("Fehler"));
        QCOMPARE(w.markers(), QList<QByteArray>(4));
        QCOMPARE(w.page(), 0);
        QVERIFY(w.wizard.offlineText().isEmpty());
        // The small profile still fitted and is whole; the old offline
        // capture is gone, the new one never came, the online step never ran
        // (its old capture is left, never read), and nothing half-written
        // stayed.
        QCOMPARE(IniProfile(QStringLiteral("TgWatch.ini")).readString("Trellgate", "StatusSite", ""),
                 QByteArray("status.htm"));
        QCOMPARE(entriesOf(w.env.windowsDir()),
                 (QStringList{QStringLiteral("TgWatch.ini"), QStringLiteral("filler"),
                              monitor::kExecutableName, monitor::kOnlineCapture}));
    }

    // --- A monitor that never ends ------------------------------------------

    void closingTheWizardEndsTheWait_data()
    {
        QTest::addColumn<bool>("cancel"); // else the close box
        QTest::addColumn<int>("detectPresses");
        QTest::addColumn<int>("wizardResult");

        QTest::newRow("close box") << false << 1 << 0;
        QTest::newRow("Abbrechen") << true << 1 << 1;
        QTest::newRow("close box, Detect pressed again while waiting") << false << 2 << 0;
    }

    void closingTheWizardEndsTheWait()
    {
        QFETCH(bool, cancel);
        QFETCH(int, detectPresses);
        QFETCH(int, wizardResult);

        Wizard w;
        TForm1 form;
        form.setWizard(&w.wizard);
        QVERIFY(showWindow(form));
        // Each run notes its own process and that of the helper it waits for.
        const QString running = w.env.windowsFile(QStringLiteral("running"));
        writeExecutable(w.env.windowsFile(monitor::kExecutableName),
                        "#!/bin/sh\n"
                        "sleep 100000 &\n"
                        "echo \"$$ $!\" >> \"$(dirname \"$0\")/running\"\n"
                        "wait\n");
        const auto pids = [&] {
            QList<qint64> all;
            for (const QByteArray &word : TestEnvironment::readFile(running).simplified().split(' '))
                if (!word.isEmpty())
                    all.append(word.toLongLong());
            return all;
        };
        // Runs `action` once `count` monitors have started.
        const auto whenRunning = [&](int count, std::function<void()> action) {
            auto *poll = new QTimer(&w.wizard);
            QObject::connect(poll, &QTimer::timeout, poll, [=, &pids] {
                if (pids().size() < 2 * count)
                    return;
                poll->stop();
                poll->deleteLater();
                action();
            });
            poll->start(20);
        };
        const std::function<void()> closeWizard = [&] {
            if (cancel)
                click(w.wizard, QStringLiteral("BitBtn2"));
            else
                w.wizard.close();
        };
        // Should the wait not end, the monitors are killed so that the test
        // fails instead of hanging.
        bool rescued = false;
        QTimer::singleShot(30000, &form, [&] {
            rescued = true;
            for (qint64 pid : pids())
                ::kill(pid_t(pid), SIGKILL);
        });

        w.env.dialogs().answer(DialogButton::Ok);
        whenRunning(1, [&] {
            // While a capture runs Detect is disabled: a second press starts
            // nothing.
            if (detectPresses == 2)
                click(w.wizard, QStringLiteral("BitBtn1"));
            closeWizard();
        });
        QTimer::singleShot(0, &w.wizard, [&] { click(w.wizard, QStringLiteral("BitBtn1")); });
        click(form, QStringLiteral("BitBtn4")); // returns when the wizard's modal run ends

        QVERIFY(!rescued);
        QVERIFY(!w.wizard.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w.wizard.WizardResult, wizardResult);
        // Detect ended without a message and without loading anything.
        QCOMPARE(w.env.dialogs().shownTexts(), QStringList{kOfflineWarning});
        QVERIFY(w.wizard.offlineText().isEmpty());
        QCOMPARE(w.page(), 0);
        QCOMPARE(pids().size(), 2);
        for (qint64 pid : pids())
            QVERIFY2(!processRuns(pid), qPrintable(QString::number(pid)));
        QCOMPARE(processesRunningFrom(w.env.windowsDir()), QList<qint64>());

        // The main window works, and a later Detect is not cut short.
        clickEntry(control<QListWidget>(form, QStringLiteral("ListView1")), 2);
        QVERIFY(control<QAbstractButton>(form, QStringLiteral("BitBtn1"))->isEnabled());
        w.monitorServes(kHeader + kOfflineTail, kHeader + kOnlineTail);
        for (DialogButton answer : {DialogButton::Ok, DialogButton::Ok, DialogButton::Yes})
            w.env.dialogs().answer(answer);
        QTimer::singleShot(0, &w.wizard, [&] {
            click(w.wizard, QStringLiteral("BitBtn1"));
            w.wizard.close();
        });
        click(form, QStringLiteral("BitBtn4"));
        QCOMPARE(w.page(), 1);
        QCOMPARE(w.markers().first(), QByteArray("connected<br>wanip:"));
    }
};

KORVELIN_TEST_MAIN(BadInputTest)
#include "tst_bad_input.moc"
