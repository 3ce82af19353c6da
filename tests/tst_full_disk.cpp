// Every writer of a file on a nearly full file system (a small tmpfs with 0,
// 1 or 2 pages free): a write that fits is whole, one that does not is
// reported and leaves the old file as it was, and no half-written file or
// temporary sibling stays behind.
#include "support/file_checks.h"
#include "support/local_http_server.h"
#include "support/small_file_system.h"
#include "support/test_main.h"

#include "app/activation.h"
#include "catalogue/catalogue.h"
#include "catalogue/provisioning.h"
#include "lang/lang.h"
#include "monitor/history.h"
#include "monitor/monitor_contract.h"
#include "monitor/router_access_settings.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "resources/resources.h"
#include "wizard/router_offer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <memory>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Runs each writer against a directory mounted as a small file system and checks what is left when
// the space runs short. A table of rows pairs a writer with a file size and a number of free
// pages. For each row the test picks a path, a write and a check of the new content, fills the
// file system and only then runs the write. Success is expected exactly when the free pages cover
// the pages the new file needs. Afterwards the content, the message and the directory listing are
// compared with that expectation.
const QByteArray kProfile = "[Monitor]\r\nX=1\r\n[Trellgate]\r\nBrand=Alt\r\nStatusSite=alt.htm\r\n";

// A text that makes the file it goes into need a second page.
QByteArray longText(char c)
{
    // One page and 500 bytes, so the text alone already spills into a second page whatever
    // surrounds it in the file, while staying well short of a third.
    return QByteArray(int(SmallFileSystem::kPage) + 500, c);
}

// The outcome of one write: whether it reported success, and its message.
struct Outcome {
    // A failure with an empty message doubles as the mark for an inconsistent result. It breaks
    // the test either way: the success comparison fails where the write should fit, and the check
    // for a message fails where it should not.
    bool succeeded = false;
    QString message;
};

// Turns the exception a writer throws into an Outcome, so that writers that throw and writers that
// return a status are judged by the same code. Only PlatformError counts as a reported failure; an
// exception of another type passes through and is not mistaken for a full disk.
Outcome attempt(const std::function<void()> &write)
{
    try {
        write();
        return {true, {}};
    } catch (const PlatformError &error) {
        return {false, error.message()};
    }
}

// The monitor program is looked up below the build directory named by the environment. If the
// variable is unset the path starts at "/tools", and the capture rows are skipped unless an
// executable lies there.
QString tgwatchPath()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

} // namespace

// Qt Test calls the slot ending in _data once to build the table, then the slot of the same name
// without the suffix once per row. Each row sets up its own environment and mount, so no row
// relies on files left by another.
class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void nearlyFullFileSystem_data()
    {
        // Names and types here must match the QFETCH lines of the test, and the order must match
        // the values streamed into each row.
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("twoPages"); // the new file needs a second page
        QTest::addColumn<int>("freePages");

        // These strings are also the switch of the test: branches compare the whole name, its
        // start or its end. A renamed or added writer must be checked against each of those
        // comparisons, since a name that matches none of them falls into the last branch, which
        // handles the resource files.
        const QStringList writers{QStringLiteral("INI service, one value"),
                                  QStringLiteral("INI service, activation"),
                                  QStringLiteral("registry store"),
                                  QStringLiteral("registry store, activation flag"),
                                  QStringLiteral("capture file"),
                                  QStringLiteral("catalogue provisioning"),
                                  QStringLiteral("catalogue replacement"),
                                  QStringLiteral("info document"),
                                  QStringLiteral("monitor history, rotation"),
                                  QStringLiteral("router access settings, profile"),
                                  QStringLiteral("router access settings, registry"),
                                  QStringLiteral("wizard, the router's own answer")};
        for (const QString &writer : writers) {
            // Six of the twelve writers get both sizes and six only the small one. That makes 18
            // combinations and, with three amounts of free space, 54 rows.
            for (const bool twoPages : {false, true}) {
                // The catalogue and the info document are what they are.
                if (twoPages && writer.contains(QLatin1String("catalogue")))
                    continue;
                // The content these four write does not depend on twoPages, so a second size would
                // run the same case again while expecting two pages for a file that needs one.
                if (twoPages
                    && (writer.contains(QLatin1String("info")) || writer.contains(QLatin1String("flag"))
                        || writer.contains(QLatin1String("history"))
                        || writer.contains(QLatin1String("wizard"))))
                    continue;
                // Zero pages is too little for any of the files, one is enough for a one-page
                // file, and two is enough for the long variants. Each size is thus tried on both
                // sides of its limit.
                for (const int freePages : {0, 1, 2}) {
                    QTest::addRow("%s%s, %d free", qPrintable(writer), twoPages ? ", two pages" : "",
                                  freePages)
                        << writer << twoPages << freePages;
                }
            }
        }
    }

    // Works in three stages: the branch for the writer mounts the small file system and puts the
    // old files in place, then the state is recorded and the space filled, then the write runs
    // once and its result is checked. The branches only prepare the write; running it there would
    // happen before the space is short.
    void nearlyFullFileSystem()
    {
        QFETCH(QString, writer);
        QFETCH(bool, twoPages);
        QFETCH(int, freePages);

        TestEnvironment env;
        // The English message expected for the catalogue replacement, "could not be replaced: disk
        // full", depends on this setting, so it has to be in force before any text is produced.
        const ScopedLangCountry english(1);
        SmallFileSystem fileSystem;
        const QByteArray longOrShort = twoPages ? longText('n') : QByteArray("neu");

        // Each writer: where its file lies, how to write it, and what the
        // file holds after a whole write.
        QString path;
        // Both functions run after their branch has ended. They therefore capture the branch's own
        // variables by value; only env, which lives as long as the test function, is captured by
        // reference.
        std::function<Outcome()> write;
        std::function<bool(const QByteArray &)> isNew;
        // Pages of the new file alone, without credit for the pages of the old one. The branches
        // that write the catalogue or the info document replace this with a figure worked out from
        // the size of the resource.
        qint64 pagesNeeded = twoPages ? 2 : 1;

        if (writer.startsWith(QLatin1String("INI service"))) {
            path = env.windowsFile(QStringLiteral("Tgwatch.ini"));
            // The mount comes before the old files are written, because a mounted file system
            // hides what the directory held before. Written first, the profile would be out of
            // sight and the test would start without an old file. QSKIP leaves the test function,
            // so nothing after it runs.
            if (!fileSystem.mountOver(env.windowsDir()))
                QSKIP("mounting a small file system needs the right to mount");
            TestEnvironment::writeFile(path, kProfile);
            QByteArray expected;
            if (writer.endsWith(QLatin1String("activation"))) {
                TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
                // A value is read through a buffer of 2048 bytes: a long
                // definition has several long values.
                QByteArray keys;
                // Three values of 1600 bytes make 4800 bytes, which is more than a 4096-byte page
                // although each value stays under the 2048-byte buffer. In the short variant
                // left(1600) changes nothing and each value is "neu".
                for (const char *key : {"Hint", "Author", "Domain"})
                    keys += QByteArray(key) + '=' + longOrShort.left(1600) + "\r\n";
                TestEnvironment::writeFile(catalogue::path(),
                                           "[Neu]\r\nBrand=Neu\r\nStatusSite=neu.htm\r\n" + keys);
                // Activation is expected to replace the whole [Trellgate] section with the keys of
                // the chosen catalogue entry, so Brand=Alt gives way to Brand=Neu, while [Monitor]
                // in front of it stays byte for byte.
                expected = "[Monitor]\r\nX=1\r\n[Trellgate]\r\nBrand=Neu\r\nStatusSite=neu.htm\r\n" + keys;
                write = [] { return attempt([] { activateEntry(2, "Neu"); }); };
            } else {
                // The expected bytes come from the in-memory edit of the same profile, so the
                // comparison covers the line placement and the untouched sections as well as the
                // new value.
                expected = IniDocument(kProfile).withString("Trellgate", "Hint", longOrShort);
                write = [path, longOrShort] {
                    return attempt([&] { IniProfile(path).writeString("Trellgate", "Hint", longOrShort); });
                };
            }
            isNew = [expected](const QByteArray &bytes) { return bytes == expected; };
        } else if (writer.startsWith(QLatin1String("wizard"))) {
            // The wizard's offer taken: Source in [Monitor] of the profile.
            path = env.windowsFile(monitor::kProfileName);
            if (!fileSystem.mountOver(env.windowsDir()))
                QSKIP("mounting a small file system needs the right to mount");
            TestEnvironment::writeFile(path, kProfile);
            const QByteArray expected = IniDocument(kProfile).withString("Monitor", "Source", "upnp");
            write = [] { return attempt([] { wizard::useRouterAnswer(); }); };
            isNew = [expected](const QByteArray &bytes) { return bytes == expected; };
        } else if (writer == QLatin1String("registry store")) {
            path = env.registryFile();
            QDir().mkpath(QFileInfo(path).path());
            if (!fileSystem.mountOver(QFileInfo(path).path(), "0700"))
                QSKIP("mounting a small file system needs the right to mount");
            // A second value beside the one being changed shows whether the rewrite of the store
            // keeps its neighbours; isNew reads both back.
            TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
            TrellgateKey::writeString(QStringLiteral("LanIP"), QStringLiteral("admin:alt@192.168.2.1"), true);
            const QString lanIp =
                QStringLiteral("admin:") + QString::fromLatin1(longOrShort) + QStringLiteral("@192.168.2.1");
            write = [lanIp] {
                return attempt([&] { TrellgateKey::writeString(QStringLiteral("LanIP"), lanIp, true); });
            };
            // The raw bytes are ignored and the values are read back through TrellgateKey, so the
            // check does not depend on how the store lays out its file.
            isNew = [lanIp](const QByteArray &) {
                return TrellgateKey::readString(QStringLiteral("LanIP")) == lanIp
                    && TrellgateKey::readString(QStringLiteral("Korvelin")) == QStringLiteral("3.0.0.2");
            };
        } else if (writer == QLatin1String("registry store, activation flag")) {
            // The flag is written first; when it fails, the activation
            // stops with the profile unchanged.
            path = env.registryFile();
            QDir().mkpath(QFileInfo(path).path());
            if (!fileSystem.mountOver(QFileInfo(path).path(), "0700"))
                QSKIP("mounting a small file system needs the right to mount");
            TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
            // Only the registry's directory was mounted over. The profile keeps its room, so a
            // failure in this case can come only from the flag.
            const QString profilePath = env.windowsFile(QStringLiteral("Tgwatch.ini"));
            TestEnvironment::writeFile(profilePath, kProfile);
            TestEnvironment::writeFile(catalogue::path(), "[Neu]\r\nBrand=Neu\r\n");
            write = [profilePath] {
                const Outcome outcome = attempt([] { activateEntry(2, "Neu"); });
                const bool profileChanged = TestEnvironment::readFile(profilePath) != kProfile;
                // Reported success and a changed profile must go together. If the activation fails
                // but the profile has changed, or succeeds without changing it, the empty failure
                // is returned and the row fails whatever the free space.
                return outcome.succeeded == profileChanged ? outcome : Outcome{false, {}};
            };
            isNew = [](const QByteArray &) {
                return TrellgateKey::readString(QStringLiteral("Version")) == QStringLiteral("NewSelection")
                    && TrellgateKey::readString(QStringLiteral("Korvelin")) == QStringLiteral("3.0.0.2");
            };
        } else if (writer.startsWith(QLatin1String("router access settings"))) {
            // The settings window and `tgwatch setup`: [Monitor] in the
            // profile first, then "LanIP". Each file is whole, old or new;
            // a failed profile leaves "LanIP" unwritten.
            const bool registry = writer.endsWith(QLatin1String("registry"));
            const QString profilePath = env.windowsFile(monitor::kProfileName);
            // The two variants share the setup and differ in which file lies on the small file
            // system. The other file keeps its room, so the write that runs short is known. The
            // long text goes to the matching place: the password for the registry, the hook for
            // the profile.
            path = registry ? env.registryFile() : profilePath;
            QDir().mkpath(QFileInfo(env.registryFile()).path());
            if (!fileSystem.mountOver(QFileInfo(path).path(), registry ? "0700" : "0755"))
                QSKIP("mounting a small file system needs the right to mount");
            // Near a page already, so that the hook makes it two.
            const QByteArray notes =
                twoPages && !registry ? "[Notizen]\r\nText=" + QByteArray(3000, 'a') + "\r\n" : QByteArray();
            TestEnvironment::writeFile(profilePath, kProfile + notes);
            TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
            TrellgateKey::writeString(monitor::kLanIpValue, QStringLiteral("admin:alt@192.168.2.1"), true);
            monitor::RouterAccessSettings settings;
            settings.address = QStringLiteral("192.168.2.1");
            settings.user = QStringLiteral("admin");
            settings.password = registry ? QString::fromLatin1(longOrShort) : QStringLiteral("neu");
            settings.intervalSeconds = 30;
            settings.hook =
                QStringLiteral("/bin/echo ") + QString(twoPages && !registry ? 1500 : 3, QLatin1Char('n'));
            settings.notify = false;
            write = [settings] { return attempt([&] { monitor::writeRouterAccessSettings(settings); }); };
            // The new settings belong in [Monitor], which comes first, so everything from
            // "[Trellgate]" to the end must be unchanged, notes included. Reading the settings
            // back also covers the address, user and password, which are not looked for in the
            // profile.
            isNew = [settings, profilePath, before = kProfile + notes](const QByteArray &) {
                const QByteArray profile = TestEnvironment::readFile(profilePath);
                return profile.contains("Interval=30\r\n") && profile.contains("Notify=0\r\n")
                    && profile.contains(toAnsi(settings.hook))
                    && profile.endsWith(before.mid(before.indexOf("[Trellgate]")))
                    && monitor::readRouterAccessSettings() == settings
                    && TrellgateKey::readString(QStringLiteral("Korvelin")) == QStringLiteral("3.0.0.2");
            };
        } else if (writer == QLatin1String("capture file")) {
            if (!QFileInfo(tgwatchPath()).isExecutable())
                QSKIP("the stand-in monitor is not built");
            path = env.windowsFile(monitor::kOnlineCapture);
            if (!fileSystem.mountOver(env.windowsDir()))
                QSKIP("mounting a small file system needs the right to mount");
            // Shared with the write below, which runs after this block.
            auto router = std::make_shared<LocalHttpServer>();
            const QByteArray page = "<html>" + longOrShort + "</html>";
            router->setHandler([page](const LocalHttpServer::Request &) {
                return LocalHttpServer::answer(200, "OK", page);
            });
            TrellgateKey::writeString(monitor::kLanIpValue, router->hostAndPort(), true);
            IniProfile(monitor::kProfileName).writeString("Trellgate", "StatusSite", "status.htm");
            // The old capture has the same shape as a new one, four lines and a page, so only its
            // page tells it apart from the result of this run.
            TestEnvironment::writeFile(path, "h\r\nh\r\nh\r\nh\r\n<html>alt</html>");
            write = [router, &env] {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                // The monitor is a separate process, so it is pointed at the test's directories
                // through its environment. The proxy variables are dropped because a proxy set on
                // the machine could come between it and the local server.
                environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
                environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
                for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
                    environment.remove(QString::fromLatin1(name));
                QProcess monitor;
                monitor.setProcessEnvironment(environment);
                monitor.start(tgwatchPath(), {monitor::kOnlineArgument});
                monitor.waitForFinished(120000);
                // The exit code means something only after a normal exit, so a crash has to be
                // ruled out as well as a nonzero code. The text on standard error serves as the
                // message.
                const bool ok = monitor.exitStatus() == QProcess::NormalExit && monitor.exitCode() == 0;
                return Outcome{ok, QString::fromLocal8Bit(monitor.readAllStandardError())};
            };
            isNew = [page](const QByteArray &bytes) {
                // A whole capture is four lines ended by CRLF followed directly by the page. The
                // page itself holds no CRLF, so a count other than 4 means missing or extra header
                // lines.
                return bytes.endsWith("\r\n" + page) && bytes.count("\r\n") == 4;
            };
        } else if (writer == QLatin1String("catalogue replacement")) {
            // After a version change the user agrees to replace the
            // catalogue: where the default does not fit, the old one stays
            // and the user is told why.
            path = catalogue::path();
            if (!fileSystem.mountOver(env.programDir()))
                QSKIP("mounting a small file system needs the right to mount");
            TestEnvironment::writeFile(path, "[Mein Router]\r\nBrand=Eigen\r\nNewINI=True\r\n");
            TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("2.1.0.0"), true);
            const QByteArray resource = resources::rawData(QStringLiteral("INIFILE"));
            // Rounds up to whole pages. With 4096-byte pages, 4096 bytes give 8191 / 4096 = 1 and
            // 4097 bytes give 8192 / 4096 = 2.
            pagesNeeded = (resource.size() + SmallFileSystem::kPage - 1) / SmallFileSystem::kPage;
            write = [&env] {
                env.dialogs().answer(DialogButton::Yes);
                const Outcome outcome = attempt([] { catalogue::provision(QStringLiteral("3.0.0.2")); });
                const QList<ShownDialog> shown = env.dialogs().shown();
                // Here a full disk is told in a dialog and not by an exception. Two dialogs, the
                // last one an error, are the question and the failure; one dialog is the question
                // alone. Any other number returns the empty failure and fails the row.
                if (shown.size() == 2 && shown.last().icon == DialogIcon::Error)
                    return Outcome{false, shown.last().text};
                return shown.size() == 1 ? outcome : Outcome{false, {}};
            };
            isNew = [resource](const QByteArray &bytes) { return bytes == resource; };
        } else if (writer.startsWith(QLatin1String("monitor history"))) {
            // The next line takes the history past its size: the full file
            // becomes the previous one and the line starts a new file.
            path = env.windowsFile(QStringLiteral("history.log"));
            if (!fileSystem.mountOver(env.windowsDir(), "0700"))
                QSKIP("mounting a small file system needs the right to mount");
            constexpr qint64 rotateAt = 3000;
            const monitor::HistoryEntry added{
                QDateTime::fromString(QStringLiteral("2026-12-16T18:40:07Z"), Qt::ISODate),
                monitor::LineState::Online, "203.0.113.99"};
            QDateTime time = QDateTime::fromString(QStringLiteral("2026-12-01T00:00:00Z"), Qt::ISODate);
            // Stops at the first size where the added line would pass 3000 bytes, so the next
            // append must rotate. A fresh QFileInfo in each round reads the current size, and a
            // file that does not exist yet counts as 0 bytes.
            for (int i = 0; QFileInfo(path).size() + monitor::historyLine(added).size() <= rotateAt; ++i) {
                time = time.addSecs(1800);
                monitor::appendHistory(path,
                                       {time,
                                        i % 2 ? monitor::LineState::Online : monitor::LineState::Offline,
                                        i % 2 ? "198.51.100." + QByteArray::number(i) : QByteArray()});
            }
            write = [path, added] {
                // The small limit is passed only here, and the failure text is made up on the spot
                // because appendHistory reports by its return value and gives no message.
                const bool ok = monitor::appendHistory(path, added, rotateAt);
                return Outcome{ok, ok ? QString() : QStringLiteral("the history could not be written")};
            };
            // Taken while the history is still the full file, since after the write the same bytes
            // are expected under the previous name.
            const QByteArray old = TestEnvironment::readFile(path);
            isNew = [path, added, old](const QByteArray &bytes) {
                return bytes == monitor::historyLine(added)
                    && TestEnvironment::readFile(monitor::previousHistoryPath(path)) == old;
            };
        } else {
            const bool info = writer == QLatin1String("info document");
            path = info ? catalogue::infoPath() : catalogue::path();
            if (!fileSystem.mountOver(env.programDir()))
                QSKIP("mounting a small file system needs the right to mount");
            const QByteArray resource =
                resources::rawData(info ? QStringLiteral("INFO") : QStringLiteral("INIFILE"));
            pagesNeeded = (resource.size() + SmallFileSystem::kPage - 1) / SmallFileSystem::kPage;
            // No old file is put in place for these two, so a failed write must leave no file at
            // all, not an empty one.
            write = [info, path] {
                return attempt([&] {
                    if (info)
                        catalogue::writeResourceFile(QStringLiteral("INFO"), path);
                    else
                        catalogue::provision(QStringLiteral("3.0.0.2"));
                });
            };
            isNew = [resource](const QByteArray &bytes) { return bytes == resource; };
        }

        const QString directory = QFileInfo(path).path();
        // The old state is recorded before the fill and the write. Existence is kept apart from
        // content because a missing file and an empty one may read the same.
        const bool existed = QFileInfo::exists(path);
        const QByteArray before = TestEnvironment::readFile(path);
        // Filling comes last in the setup. Any file written after it would use up the free pages
        // the row promises.
        fileSystem.fill(freePages);
        // The filler is part of the directory now.
        QStringList expectedEntries = entriesOf(directory);

        const Outcome outcome = write();
        const QByteArray after = TestEnvironment::readFile(path);

        // Holds both ways: a write that fits must not be refused, and one that does not must not
        // claim success. With 0 pages free even a one-page replacement has to fail, so giving up
        // the old file first to gain its page would be caught here.
        QCOMPARE(outcome.succeeded, freePages >= pagesNeeded);
        if (outcome.succeeded) {
            QVERIFY2(isNew(after), after.left(200).constData());
            if (!existed)
                expectedEntries.append(QFileInfo(path).fileName());
            if (writer.startsWith(QLatin1String("monitor history")))
                expectedEntries.append(QStringLiteral("history.log.1"));
        } else {
            QVERIFY(!outcome.message.isEmpty());
            if (writer.startsWith(QLatin1String("monitor history"))) {
                // Rotated, but the line did not fit: every old line is in
                // the previous file and the new one is empty, not half a
                // line.
                QCOMPARE(TestEnvironment::readFile(monitor::previousHistoryPath(path)), before);
                // The listing below still expects history.log beside history.log.1, so the new
                // file must exist and be empty. An empty file takes no data page, which is why it
                // can be there with 0 pages free.
                QCOMPARE(after, QByteArray());
                expectedEntries.append(QStringLiteral("history.log.1"));
            } else if (writer == QLatin1String("capture file")) {
                // A capture of an earlier run must not pass for this one.
                QVERIFY(!QFileInfo::exists(path));
                expectedEntries.removeOne(QFileInfo(path).fileName());
            } else {
                QCOMPARE(QFileInfo::exists(path), existed);
                QCOMPARE(after, before);
            }
            if (writer == QLatin1String("registry store")
                || writer == QLatin1String("router access settings, registry"))
                QCOMPARE(outcome.message, QStringLiteral("Konnte Daten für 'LanIP' nicht setzen"));
            // The old LanIP value shows that the failed profile stopped the sequence before the
            // registry was touched.
            if (writer == QLatin1String("router access settings, profile")) {
                QCOMPARE(outcome.message,
                         QStringLiteral("nach Tgwatch.ini kann nicht geschrieben werden: Datenträger voll"));
                QCOMPARE(TrellgateKey::readString(monitor::kLanIpValue),
                         QStringLiteral("admin:alt@192.168.2.1"));
            }
            if (writer.endsWith(QLatin1String("activation flag")))
                QCOMPARE(outcome.message, QStringLiteral("Konnte Daten für 'Version' nicht setzen"));
            // The file and the reason, in the user's words where the text is
            // our own (English here), German where it is the
            // platform's.
            if (writer.startsWith(QLatin1String("INI service")))
                QCOMPARE(
                    outcome.message,
                    QStringLiteral("nach %1 kann nicht geschrieben werden: Datenträger voll")
                        .arg(writer.endsWith(QLatin1String("activation")) ? monitor::kProfileName : path));
            if (writer == QLatin1String("catalogue provisioning"))
                QCOMPARE(outcome.message,
                         QStringLiteral("Datei %1 kann nicht erstellt werden: Datenträger voll").arg(path));
            if (writer == QLatin1String("catalogue replacement")) {
                QCOMPARE(outcome.message,
                         screenful(QStringLiteral("%1 could not be replaced: disk full.\r\rThe "
                                                  "old routerdefinitions are kept.")
                                       .arg(path)));
                // Asked once per version, whatever came of the answer.
                QCOMPARE(TrellgateKey::readString(QStringLiteral("Korvelin")), QStringLiteral("3.0.0.2"));
            }
        }
        // The names appended above stand at the end of the list, so it is sorted before the
        // comparison. An exact match of the listing is what reveals a leftover temporary file, on
        // success as well as on failure.
        expectedEntries.sort();
        QCOMPARE(entriesOf(directory), expectedEntries);
    }
};

// The moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file; without it the class's meta-object code would be missing at link time.
KORVELIN_TEST_MAIN(FullDiskTest)
#include "tst_full_disk.moc"
