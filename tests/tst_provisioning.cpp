// The catalogue at start: kept, replaced after a version change if the user
// agrees, or written from the embedded default; the version recorded when it
// differs from the one already there.
#include "support/test_main.h"

#include "catalogue/catalogue.h"
#include "catalogue/provisioning.h"
#include "lang/lang.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "resources/raw_data.h"

using namespace korvelin;
using korvelin::testing::TestEnvironment;

namespace {

const QString kVersion = QStringLiteral("3.0.0.2");
// Differs from the embedded default, so comparing the file's bytes afterwards tells which of the
// two is in place.
const QByteArray kUserCatalogue = "[Mein Router]\r\nBrand=Eigen\r\nNewINI=True\r\n";
const QString kGermanQuestion = QStringLiteral(
    "Eine alte Routerdefinition wurde gefunden!\r\rWollen Sie die alte Routerdefinition überschreiben?");

} // namespace

// Runs catalogue::provision against a prepared catalogue file and a recorded version, then looks
// at the file, the version in the registry key and the dialogs shown. Answers are set before the
// call, because the question is asked inside it. The table-driven test covers the choice between
// keeping and replacing; the others cover the question's language, the exact bytes written, and
// what remains when reading the version or writing the file fails.
class ProvisioningTest : public QObject {
    Q_OBJECT

private slots:
    void outcome_data()
    {
        QTest::addColumn<bool>("catalogueAtStart");
        QTest::addColumn<QString>("recorded"); // empty: no value
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("userFileKept");

        QTest::newRow("first start") << false << "" << false << false << false;
        // Without a catalogue there is nothing to lose, so the default is written without a
        // question, whatever version is recorded.
        QTest::newRow("missing, older version recorded") << false << "2.1.0.0" << false << false << false;
        QTest::newRow("same version") << true << "3.0.0.2" << false << false << true;
        QTest::newRow("no version recorded, Yes") << true << "" << true << true << false;
        QTest::newRow("no version recorded, No") << true << "" << true << false << true;
        QTest::newRow("older version, Yes") << true << "2.1.0.0" << true << true << false;
        QTest::newRow("older version, No") << true << "2.1.0.0" << true << false << true;
        // Versions are compared as text, character by character: a trailing blank or "02" in place
        // of "2" makes them differ, and the question is asked.
        QTest::newRow("version with trailing blank") << true << "3.0.0.2 " << true << false << true;
        QTest::newRow("version with leading zero") << true << "3.0.0.02" << true << false << true;
        QTest::newRow("hash is never a version") << true << "#" << true << false << true;
    }

    void outcome()
    {
        QFETCH(bool, catalogueAtStart);
        QFETCH(QString, recorded);
        QFETCH(bool, asked);
        QFETCH(bool, answerYes);
        QFETCH(bool, userFileKept);

        TestEnvironment env;
        ScopedLangCountry german(49);
        // Both preparations are optional: no file stands for a first start, and an empty column
        // leaves the value out entirely instead of recording an empty text.
        if (catalogueAtStart)
            TestEnvironment::writeFile(catalogue::path(), kUserCatalogue);
        if (!recorded.isEmpty())
            TrellgateKey::writeString(QStringLiteral("Korvelin"), recorded, true);
        // An answer is set only where a question is expected; an unexpected question shows up in
        // the count below.
        if (asked)
            env.dialogs().answer(answerYes ? DialogButton::Yes : DialogButton::No);

        catalogue::provision(kVersion);

        QCOMPARE(env.dialogs().shown().size(), asked ? 1 : 0);
        if (asked) {
            const auto &question = env.dialogs().shown().first();
            QCOMPARE(question.text, kGermanQuestion);
            QCOMPARE(question.icon, DialogIcon::Question);
            QCOMPARE(question.title, QStringLiteral("Bestätigung"));
            QCOMPARE(question.buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
        }
        const QByteArray expected =
            userFileKept ? kUserCatalogue : resources::rawData(QStringLiteral("INIFILE"));
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), expected);
        // The new version is recorded after a No as well. This is what keeps the question from
        // coming back at the next start.
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Korvelin")), kVersion);

        // The next start asks nothing, whatever the answer was.
        env.dialogs().clearShown();
        catalogue::provision(kVersion);
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void questionInEnglish()
    {
        TestEnvironment env;
        ScopedLangCountry unitedStates(1);
        TestEnvironment::writeFile(catalogue::path(), kUserCatalogue);
        env.dialogs().answer(DialogButton::No);
        catalogue::provision(kVersion);
        // Comparing the whole list also proves that no second dialog followed the question.
        QCOMPARE(
            env.dialogs().shownTexts(),
            QStringList{QStringLiteral(
                "An old routerdefinition was found!\r\rDo you want to overwrite the old routerdefinition?")});
    }

    void defaultCatalogueIsWrittenByteForByte()
    {
        TestEnvironment env;
        catalogue::provision(kVersion);
        const QByteArray written = TestEnvironment::readFile(catalogue::path());
        QCOMPARE(written, resources::rawData(QStringLiteral("INIFILE")));
        // The umlaut is the single byte 0xFC, so the file is not UTF-8. The literal is split
        // because the b after it would be read as another hex digit.
        QVERIFY(written.startsWith("[\"Standleitung\" - IP \xFC"
                                   "ber Internet]\r\n"));
        QVERIFY(!written.endsWith('\n'));
        // Equal counts mean that each line feed belongs to a CR LF pair.
        QVERIFY(!written.contains("\n\n") && written.count('\n') == written.count("\r\n"));
    }

    void recordedVersionIsNotWrittenAgain()
    {
        TestEnvironment env;
        catalogue::provision(kVersion);
        const QString settings = env.registryFile();
        // Two days back is far enough that any rewrite would show, even where file times are
        // coarse.
        const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-2);
        {
            // setFileTime needs an open file, and ReadWrite opens it without emptying it. The
            // block closes it before provision runs.
            QFile file(settings);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        }
        catalogue::provision(kVersion);
        // Compared in whole seconds, since a file system may not keep the finer part of the time.
        QCOMPARE(QFileInfo(settings).lastModified().toUTC().toSecsSinceEpoch(), past.toSecsSinceEpoch());
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Korvelin")), kVersion);
    }

    void versionValueThatIsNotTextEndsProvisioning()
    {
        TestEnvironment env;
        {
            // Leaving the block makes QSettings write the value out before provision reads it.
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("Korvelin"), QByteArray("\x03", 1));
        }
        QVERIFY_THROWS_EXCEPTION(PlatformError, catalogue::provision(kVersion));
        // The version is read before the catalogue is touched, so a value of the wrong type leaves
        // no file behind.
        QVERIFY(!QFile::exists(catalogue::path()));
    }

    void unwritableProgramDirectoryIsReported()
    {
        TestEnvironment env;
        // Moves the program directory to a place that does not exist; catalogue::path() follows
        // it, which is why the expected message can be built from that call.
        ScopedProgramDirectory missing(env.programDir() + QStringLiteral("/missing"));
        try {
            catalogue::provision(kVersion);
            QFAIL("writing into a missing directory must fail");
        } catch (const PlatformError &e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("Datei %1 kann nicht erstellt werden: nicht gefunden").arg(catalogue::path()));
        }
        // The version is recorded before the catalogue is written.
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Korvelin")), kVersion);
    }

    // The default goes over the old catalogue in one step; where it cannot
    // (here a directory stands in the file's place), the old one stays and
    // the user reads why.
    void catalogueThatCannotBeReplacedIsKeptAndTheUserIsTold()
    {
        TestEnvironment env;
        // The subdirectory keeps the directory from being empty, so it could not be cleared away
        // by a plain removal either.
        QDir().mkpath(catalogue::path() + QStringLiteral("/keep"));
        env.dialogs().answer(DialogButton::Yes);
        catalogue::provision(kVersion); // no error raised: the start goes on
        QVERIFY(QFileInfo(catalogue::path()).isDir());
        // The question comes first and the error second. The Yes is needed, because after a No
        // nothing would be replaced and no error could arise.
        QCOMPARE(env.dialogs().shown().size(), 2);
        QCOMPARE(env.dialogs().shown().last().icon, DialogIcon::Error);
        // The expected text passes through screenful as well, so the comparison holds for a
        // temporary path of any length.
        QCOMPARE(env.dialogs().shown().last().text,
                 screenful(QStringLiteral("%1 konnte nicht ersetzt werden: es ist ein Ordner.\r\rDie alten "
                                          "Routerdefinitionen bleiben erhalten.")
                               .arg(catalogue::path())));
    }
};

KORVELIN_TEST_MAIN(ProvisioningTest)
#include "tst_provisioning.moc"
