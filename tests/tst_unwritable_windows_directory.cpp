// A Windows directory that cannot be written (a read-only profile, a
// read-only or full file system): Detect and activation say so, and the
// profile and the directory stay as they were.
#include "support/file_checks.h"
#include "support/small_file_system.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "wizard/twizard.h"

#include <QLineEdit>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Compared whole with the first box of the Detect rows, so a changed letter in the program's text
// fails them.
const QString kOfflineWarning = QStringLiteral("Please make sure, that your router is currently offline!");
// Room for the monitor profile.
constexpr qint64 kWindowsDirectorySize = 256 * 1024;

} // namespace

// Each row sets up a Windows directory with a profile and an executable, takes away the means to
// write in one of three ways, and runs Detect or activation. What is compared afterwards is the
// last box, the profile's bytes and the directory listing.
class UnwritableWindowsDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    void unwritableWindowsDirectory_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("activate"); // else Detect
        QTest::addColumn<QString>("message");

        // The file and why: the platform's text, German as on Windows.
        const QString detect = QStringLiteral("nach TgWatch.ini kann nicht geschrieben werden: %1.");
        // Detect and activation spell the file name differently (TgWatch.ini, Tgwatch.ini) and the
        // comparison is exact, so the two texts can't be merged. The %1 takes the reason, as in
        // "geschrieben werden: Zugriff verweigert."
        const QString activate = QStringLiteral("nach Tgwatch.ini kann nicht geschrieben werden: %1.");
        const QList<std::pair<const char *, QString>> places{
            {"read-only profile", QStringLiteral("Zugriff verweigert")},
            {"read-only file system", QStringLiteral("das Dateisystem ist schreibgeschützt")},
            {"full file system", QStringLiteral("Datenträger voll")}};
        // Three places times two actions give six rows.
        for (const auto &[place, reason] : places) {
            QTest::addRow("Detect, %s", place) << place << false << detect.arg(reason);
            QTest::addRow("Activate, %s", place) << place << true << activate.arg(reason);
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
        // The mount has to come before any file is written, because it hides what the directory
        // held until then. The read-only profile needs no mount, so its rows run even without the
        // right to mount.
        if (place != QLatin1String("read-only profile") && !fileSystem.mountOver(env.windowsDir()))
            QSKIP("mounting a small file system needs the right to mount");
        const QString profilePath = env.windowsFile(QStringLiteral("TgWatch.ini"));
        const QByteArray profile = "[Trellgate]\r\nBrand=Alt\r\nStatusSite=alt.htm\r\n";
        TestEnvironment::writeFile(profilePath, profile);
        writeExecutable(env.windowsFile(monitor::kExecutableName), "#!/bin/sh\nexit 0\n");
        // The write protection comes last, after both files are in place. In this branch only the
        // file is protected, not the directory around it.
        if (place == QLatin1String("read-only profile"))
            QFile::setPermissions(profilePath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        else if (place == QLatin1String("read-only file system"))
            QVERIFY(fileSystem.makeReadOnly());
        else
            fileSystem.fill(0);
        // Listed after the preparation, so whatever that left in the directory counts in both
        // listings.
        const QStringList entries = entriesOf(env.windowsDir());

        if (activate) {
            TForm1 form;
            QVERIFY(showWindow(form));
            clickEntry(control<QListWidget>(form, QStringLiteral("ListView1")), 3);
            // Queued before the click, since the question comes up while the click is still being
            // handled.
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
        // The question or warning answered above, then the error: a further box in either branch
        // fails here.
        QCOMPARE(env.dialogs().shown().size(), 2);
        QCOMPARE(TestEnvironment::readFile(profilePath), profile);
        QCOMPARE(entriesOf(env.windowsDir()), entries); // no temporary file left
    }
};

KORVELIN_TEST_MAIN(UnwritableWindowsDirectoryTest)
#include "tst_unwritable_windows_directory.moc"
