// Activation: after a confirmation the selected entry becomes the monitor's
// router definition in TgWatch.ini, the registry flag tells the monitor, and
// the program ends.
#include "support/main_window_fixture.h"
#include "support/test_main.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Rows: 0 default, 1 direct, 2 Alpha, 3 Beta, 4 Eigenbau, 5 Verschwunden.
const QByteArray kCatalogue = "[Alpha]\r\nAuthor=a@orvane.example\r\nBrand=Alpha\r\nHint=Alpha-"
                              "Hinweis\r\nStatusSite=alpha.htm\r\nDHCPFixed=1\r\n"
                              "[Beta]\r\nBrand=Beta\r\nStatusSite=beta.htm\r\n"
                              "[Eigenbau]\r\nRelease=c05.03.2002\r\nBrand=Eigen\r\nNewINI=True\r\n"
                              "[Verschwunden]\r\nBrand=weg\r\n";

// The values are list positions: the two fixed rows come first, so a catalogue section's row is
// its index in kCatalogue plus two. [Beta] is the second section, index 1, and sits in row 3.
// Reordering kCatalogue means renumbering here.
enum Row { Default = 0, Direct = 1, Alpha = 2, Beta = 3, Eigenbau = 4, Verschwunden = 5 };

// The profile, with a section of the monitor's own that must keep its bytes.
const QByteArray kProfileStart = "[Monitor]\r\nX=1 ; eigene Zeile\r\n";

// Every test makes its own Window, so neither the profile, the registry flag nor the recorded
// boxes carry over from one test to the next.
struct Window : MainWindowFixture {
    Window()
    {
        // The profile is there before the program starts. Tests then compare the whole file with
        // these bytes plus what activation should have added.
        TestEnvironment::writeFile(profilePath(), kProfileStart);
        start(kCatalogue);
        // Drops whatever start-up recorded, so that in the tests shown()[0] is the confirmation
        // and shown()[1] the box that follows it.
        env.dialogs().clearShown();
    }

    QString profilePath() const { return env.windowsFile(QStringLiteral("Tgwatch.ini")); }
    // Raw bytes, so comparisons also cover line ends, key order and comments. A missing file reads
    // as empty, the same as an empty one.
    QByteArray profile() const { return TestEnvironment::readFile(profilePath()); }
    QByteArray value(const char *section, const char *key) const
    {
        return IniProfile(profilePath()).readString(section, key, "<none>");
    }
    bool hasSection(const char *section) const
    {
        return IniProfile(profilePath()).sectionNames().contains(section);
    }

    // Selects and activates an entry, answering the confirmation with Yes.
    void activate(int row)
    {
        // The order matters: the button acts on the selected entry, and the answer must be queued
        // before the click, because the confirmation is asked while click() is still running.
        clickEntry(list, row);
        env.dialogs().answer(DialogButton::Yes);
        click(*form, QStringLiteral("BitBtn1"));
    }
    // Starts the next activation in a fresh window on the same files.
    void restart()
    {
        // Unlike the constructor this does not write kProfileStart again, so the next activation
        // works on the profile the previous one left.
        open();
        env.dialogs().clearShown();
    }
};

} // namespace

class ActivationTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueDefinitionIsCopiedKeyByKey()
    {
        // Declared before the window, so the language is set when the form is built and is put
        // back only after the form is gone.
        ScopedLangCountry english(1);
        Window w;
        w.activate(Alpha);

        const auto shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("Do you really want to activate \"Alpha\"?"));
        QCOMPARE(shown[0].icon, DialogIcon::Question);
        QCOMPARE(shown[1].title, QStringLiteral("Finished"));
        QCOMPARE(shown[1].text,
                 QStringLiteral(
                     "\"Alpha\" is active!\r\rChanges will take effect after restart of Trellgate-Monitor."));
        QCOMPARE(shown[1].icon, DialogIcon::Information);

        // The section is appended behind [Monitor] with its keys in catalogue order. The monitor's
        // own line keeps even its trailing "; eigene Zeile".
        QCOMPARE(w.profile(),
                 kProfileStart
                     + "[Trellgate]\r\nAuthor=a@orvane.example\r\nBrand=Alpha\r\nHint=Alpha-Hinweis\r\n"
                       "StatusSite=alpha.htm\r\nDHCPFixed=1\r\n");
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), QStringLiteral("NewSelection"));
        // A hidden form is how these tests see that the program ended. After a refusal or a failed
        // write it stays visible instead.
        QVERIFY(!w.form->isVisible());
    }

    void germanTextsKeepTheCaptionInFront()
    {
        ScopedLangCountry german(49);
        Window w;
        w.activate(Beta);
        // Comparing the list of texts fixes number and order at once: first the question, then the
        // result, and no third box.
        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{QStringLiteral("Wollen Sie \"Beta\" wirklich aktivieren?"),
                              QStringLiteral("\"Beta\" ist aktiv!\r\rÄnderungen werden erst nach einem "
                                             "Neustart des Trellgate-Monitor wirksam.")}));
        QCOMPARE(w.env.dialogs().shown().last().title, QStringLiteral("Fertig"));
    }

    // Each row activates one entry after another in the same profile.
    void sequences_data()
    {
        // The rows to activate in order, then the exact bytes of the profile after the last of
        // them.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QByteArray>("profile");

        // Domain is written although its value is empty, and the keys NoRouter and Exclude go into
        // a section of their own, [Direct].
        QTest::newRow("direct connection into an empty profile") << QList<int>{Direct}
                                                                 << kProfileStart
                + "[Trellgate]\r\nBrand=NIC\r\nDomain=\r\nHint=(Network Interface Card)\r\n"
                  "[Direct]\r\nNoRouter=1\r\nExclude=192\r\n";
        // Beta has only Brand and StatusSite. These two are replaced where they stand, while
        // Author, Hint and DHCPFixed remain from Alpha: activation merges into [Trellgate] and
        // does not clear it first.
        QTest::newRow("A then B keeps what B lacks") << QList<int>{Alpha, Beta}
                                                     << kProfileStart
                + "[Trellgate]\r\nAuthor=a@orvane.example\r\nBrand=Beta\r\nHint=Alpha-Hinweis\r\n"
                  "StatusSite=beta.htm\r\nDHCPFixed=1\r\n";
        // Brand and Hint exist already and change in place. Domain is new and lands at the end of
        // [Trellgate], so the key order differs from the direct connection into an empty profile.
        QTest::newRow("definition then direct connection") << QList<int>{Alpha, Direct}
                                                           << kProfileStart
                + "[Trellgate]\r\nAuthor=a@orvane.example\r\nBrand=NIC\r\n"
                  "Hint=(Network Interface Card)\r\nStatusSite=alpha.htm\r\nDHCPFixed=1\r\nDomain=\r\n"
                  "[Direct]\r\nNoRouter=1\r\nExclude=192\r\n";
        // Activating a definition removes [Direct], but the Domain and Hint that the direct
        // connection wrote into [Trellgate] stay, because Beta has no such keys to replace them.
        QTest::newRow("direct connection then definition") << QList<int>{Direct, Beta}
                                                           << kProfileStart
                + "[Trellgate]\r\nBrand=Beta\r\nDomain=\r\nHint=(Network Interface Card)\r\n"
                  "StatusSite=beta.htm\r\n";
        // The default has no definition to copy: it takes [Trellgate] away as a whole, and the
        // file returns to its first bytes.
        QTest::newRow("default after a definition") << QList<int>{Alpha, Default} << kProfileStart;
        // Here two sections have to go, [Trellgate] and [Direct].
        QTest::newRow("default after direct connection") << QList<int>{Direct, Default} << kProfileStart;
        // Release and NewINI are copied like any other key; the mark of a user-made definition is
        // not filtered out.
        QTest::newRow("user-made definition keeps NewINI")
            << QList<int>{Eigenbau}
            << kProfileStart + "[Trellgate]\r\nRelease=c05.03.2002\r\nBrand=Eigen\r\nNewINI=True\r\n";
        // The second round finds both keys present and must neither repeat them nor add a second
        // section.
        QTest::newRow("same definition twice")
            << QList<int>{Beta, Beta}
            << kProfileStart + "[Trellgate]\r\nBrand=Beta\r\nStatusSite=beta.htm\r\n";
    }

    void sequences()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QByteArray, profile);
        Window w;
        // The first round uses the window the constructor opened. Each later one needs a restart,
        // because a successful activation has hidden the form.
        for (int i = 0; i < rows.size(); ++i) {
            if (i > 0)
                w.restart();
            // Resets the flag in each round. Without this, the check below would pass from the
            // second round on with the value left by the round before.
            TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("Old"), false);
            w.activate(rows[i]);
            QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), QStringLiteral("NewSelection"));
            QVERIFY(!w.form->isVisible());
        }
        // Only the final profile is compared. What the earlier rows contribute shows in the keys
        // that outlive them.
        QCOMPARE(w.profile(), profile);
    }

    void answeringNoChangesNothing()
    {
        Window w;
        // The steps of activate() written out, because that helper always queues Yes.
        clickEntry(w.list, Alpha);
        w.env.dialogs().answer(DialogButton::No);
        click(*w.form, QStringLiteral("BitBtn1"));
        QCOMPARE(w.profile(), kProfileStart);
        // nullopt means that the value does not exist at all, so a refusal does not even write an
        // empty flag.
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), std::nullopt);
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.env.dialogs().shown().size(), 1);
    }

    void doubleClickAsksFirst()
    {
        Window w;
        w.env.dialogs().answer(DialogButton::Yes);
        doubleClickEntry(w.list, Beta);
        // doubleClickEntry sends a press and a release before the double click. Exactly two boxes,
        // the question and the result, show that the whole gesture activates once.
        QCOMPARE(w.env.dialogs().shown().size(), 2);
        QCOMPARE(w.env.dialogs().shown().first().icon, DialogIcon::Question);
        QCOMPARE(w.value("Trellgate", "Brand"), QByteArray("Beta"));
    }

    void doubleClickWithoutSelectionDoesNothing()
    {
        Window w;
        // No answer is queued here, and only the double click itself is sent, without the press
        // that comes first in doubleClickEntry.
        const QPoint spot = emptySpot(w.list);
        QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, Qt::NoModifier, spot);
        QVERIFY(w.env.dialogs().shown().isEmpty());
        QCOMPARE(w.profile(), kProfileStart);
    }

    void vanishedRegistryKeyStopsBeforeTheProfile()
    {
        Window w;
        // Removed only after the window is open, so the program starts with its key and loses it
        // before the activation.
        w.env.removeRegistryKey();
        w.activate(Alpha);
        const auto shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].title, QStringLiteral("Korvelin"));
        QCOMPARE(shown[1].text, QStringLiteral("Konnte Daten für 'Version' nicht setzen."));
        // The flag is written before the profile. When that first step fails, nothing of the
        // definition may reach the file and the form stays open for another try.
        QCOMPARE(w.profile(), kProfileStart);
        QVERIFY(w.form->isVisible());
        // The failed write must not bring the key back by creating it again.
        QVERIFY(!TrellgateKey::exists());
    }

    void readOnlyProfileStopsAtTheFirstWrite()
    {
        Window w;
        QFile::setPermissions(w.profilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        w.activate(Direct);
        const auto shown = w.env.dialogs().shown();
        // A direct connection writes five values, yet only one box follows the question: the first
        // failed write ends the activation instead of each value reporting its own failure.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].title, QStringLiteral("Korvelin"));
        QCOMPARE(shown[1].text,
                 QStringLiteral("nach Tgwatch.ini kann nicht geschrieben werden: Zugriff verweigert."));
        // The flag was raised before; the profile is whole and unchanged.
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), QStringLiteral("NewSelection"));
        QCOMPARE(w.profile(), kProfileStart);
        QVERIFY(w.form->isVisible());
    }

    void definitionMissingFromTheCatalogueCopiesNothing()
    {
        ScopedLangCountry english(1);
        Window w;
        // Fills [Trellgate] and [Direct] first, so that the result shows both what the second
        // activation removes and what it leaves alone.
        w.activate(Direct);
        w.restart();
        // The file was edited by hand since the list was filled.
        IniProfile(catalogue::path()).eraseSection("Verschwunden");
        // The row can still be clicked because the list was filled before the section was erased
        // from the file.
        w.activate(Verschwunden);
        // [Direct] is gone, as with any definition, but there are no keys to copy, so [Trellgate]
        // still describes the direct connection.
        QCOMPARE(w.profile(),
                 kProfileStart + "[Trellgate]\r\nBrand=NIC\r\nDomain=\r\nHint=(Network Interface Card)\r\n");
        // An empty definition is no error: the usual success box appears and the program ends.
        QCOMPARE(w.env.dialogs().shown().last().text,
                 QStringLiteral("\"Verschwunden\" is active!\r\rChanges will take effect after restart of "
                                "Trellgate-Monitor."));
        QVERIFY(!w.form->isVisible());
    }

    void profileNameIgnoresLetterCase()
    {
        Window w;
        // Takes away the file the fixture wrote, so the next write creates the profile under the
        // other spelling.
        QFile::remove(w.profilePath());
        // The wizard keeps the status page in "TgWatch.ini"; activation
        // opens "Tgwatch.ini": on any file system they are one file.
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "eigen.htm");
        w.activate(Beta);
        // Lists every .ini file in the directory, so a second profile with different capitals
        // would show up as an extra name.
        const QStringList files = QDir(w.env.windowsDir()).entryList({QStringLiteral("*.ini")}, QDir::Files);
        QCOMPARE(files, QStringList{QStringLiteral("TgWatch.ini")});
        // StatusSite comes before Brand, unlike in the catalogue, because it existed already and
        // was replaced in place, while Brand was appended.
        QCOMPARE(TestEnvironment::readFile(w.env.windowsFile(QStringLiteral("TgWatch.ini"))),
                 QByteArray("[Trellgate]\r\nStatusSite=beta.htm\r\nBrand=Beta\r\n"));
    }

    void bothSpellingsOfTheProfileNameFindOneFile()
    {
        Window w;
        // "Tgwatch.ini" is there already; a second file differs only in case.
        const QString other = w.env.windowsFile(QStringLiteral("TgWatch.ini"));
        // The content differs from kProfileStart, so that the last check can tell which of the two
        // files was written.
        const QByteArray otherStart = "[Trellgate]\r\nBrand=Zweite\r\n";
        TestEnvironment::writeFile(other, otherStart);

        // The wizard, activation and the monitor each name it their way,
        // and all of them, every time, take the same one.
        const QString wizards = IniProfile(monitor::kWizardProfileName).path();
        // The test does not fix which file is chosen, as that may depend on the file system. It
        // only demands the same choice for both names.
        QCOMPARE(IniProfile(monitor::kProfileName).path(), wizards);
        IniProfile(monitor::kWizardProfileName).writeString("Trellgate", "StatusSite", "eigen.htm");
        w.activate(Direct);
        // The status page survives because a direct connection has no StatusSite of its own.
        // Reading it under the monitor's name shows that both writes went into one file.
        QCOMPARE(IniProfile(monitor::kProfileName).readString("Trellgate", "StatusSite", ""),
                 QByteArray("eigen.htm"));
        QCOMPARE(IniProfile(monitor::kProfileName).readString("Trellgate", "Brand", ""), QByteArray("NIC"));
        // Asked again after the writes, since changing the file must not tip the choice towards
        // the other one.
        QCOMPARE(IniProfile(monitor::kWizardProfileName).path(), wizards);
        // The other file is left as it was.
        const QString untouched = wizards == other ? w.profilePath() : other;
        // Example: if the lookup took "TgWatch.ini", then wizards equals other, and "Tgwatch.ini"
        // must still hold kProfileStart. Otherwise it is the second file that must still hold
        // otherStart.
        QCOMPARE(TestEnvironment::readFile(untouched), wizards == other ? kProfileStart : otherStart);
    }

    void nothingSelectedDoesNothing()
    {
        Window w;
        // Calls the handler directly, so the result does not depend on whether the button would
        // accept a click without a selection.
        w.form->BitBtn1Click();
        QVERIFY(w.env.dialogs().shown().isEmpty());
        QCOMPARE(w.profile(), kProfileStart);
    }
};

// These tests click real widgets, so they have to be built with KORVELIN_TEST_WITH_WINDOWS.
// Without it the macro creates only a QCoreApplication.
KORVELIN_TEST_MAIN(ActivationTest)
#include "tst_activation.moc"
