// Insert: the wizard's fields become a catalogue section of 17 keys.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ini_profile.h"
#include "platform/errors.h"
#include "wizard/definition_writer.h"
#include "wizard/twizard.h"

#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLineEdit>

#include <sys/mount.h>

using namespace Qt::StringLiterals;

using namespace korvelin;
using namespace korvelin::testing;
using namespace korvelin::wizard;

namespace {

// A fixed date keeps the expected "Release" value constant: 5 March 2002 comes out as
// "c05.03.2002". Day and month differ, so a swapped order would show.
const QDate kToday(2002, 3, 5);
// Held as a QByteArray so that the expected texts below can be joined with + and put into byte
// lists.
const QByteArray kProvider(kProviderAddress);

DefinitionFields fields(const QString &type, const QString &disconnect)
{
    return {QStringLiteral("wanip:"),
            QStringLiteral("<"),
            QStringLiteral("wanip:0.0.0.0"),
            QStringLiteral("wanip:0."),
            QStringLiteral("status.htm"),
            QStringLiteral("Eigen"),
            QStringLiteral("Eigenbau 1"),
            QStringLiteral("www.eigen.example"),
            disconnect,
            type};
}

// An absent key gives "<missing>" and not an empty value, because "ModemDisconnect" may rightly be
// empty. The name is compared with its case, so the spelling of a key counts here, unlike in the
// reads through IniProfile.
QByteArray valueOf(const QList<QPair<QByteArray, QByteArray>> &keys, const char *key)
{
    for (const auto &[k, v] : keys) {
        if (k == key)
            return v;
    }
    return "<missing>";
}

} // namespace

class DefinitionWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the whole section byte for byte: order, spelling ("Statussite" with a small s) and the
    // values that are written more than once. A key moved, renamed or added in definitionKeys
    // fails here first.
    void keysInOrder()
    {
        const auto keys =
            definitionKeys(fields(QStringLiteral("xDSL"), QStringLiteral("cgi-bin/hangup")), kToday);
        QByteArray section;
        for (const auto &[k, v] : keys)
            section += k + '=' + v + "\r\n";
        QCOMPARE(section,
                 QByteArray("Release=c05.03.2002\r\nBrand=Eigen\r\nDomain=www.eigen.example\r\n"
                            "xDSLConnect="
                            + kProvider
                            + "\r\nxDSLDisconnect=cgi-bin/hangup\r\n"
                              "ModemConnect="
                            + kProvider
                            + "\r\nModemDisconnect=cgi-bin/hangup\r\n"
                              "Statussite=status.htm\r\nBeforeIP=wanip:\r\nAfterIP=<\r\n"
                              "NotOnlineCheck=wanip:0.0.0.0\r\nIsOnlineCheck=wanip:0.\r\n"
                              "IsDSLCheck=wanip:0.\r\nIsStaticCheck=~~\r\nIsDynamicCheck=~~\r\n"
                              "IsDynamicOffline=wanip:0.0.0.0\r\nNewINI=True\r\n"));
    }

    void connectionType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("disconnect");
        QTest::addColumn<QList<QByteArray>>("connectKeys"); // xDSL con/dis, Modem con/dis
        QTest::addColumn<QList<QByteArray>>("checkKeys");   // DSL, Static, Dynamic
        // The command contains "]", which a section name may not hold. As a value it has to come
        // through unchanged.
        const QByteArray cmd = "telnet:[pw][13]1[13]";
        // The IsOnlineCheck text of fields(). Where it turns up among the three check keys shows
        // which connection type was chosen; the others hold "~~".
        const QByteArray on = "wanip:0.";
        QTest::newRow("xDSL with command")
            << "xDSL" << QString::fromLatin1(cmd) << QList<QByteArray>{kProvider, cmd, kProvider, cmd}
            << QList<QByteArray>{on, "~~", "~~"};
        // Without a command even the two connect keys become "none", not only the disconnect keys.
        QTest::newRow("xDSL without command")
            << "xDSL"
            << "" << QList<QByteArray>{"none", "none", "none", "none"} << QList<QByteArray>{on, "~~", "~~"};
        QTest::newRow("Modem with command")
            << "Modem" << QString::fromLatin1(cmd) << QList<QByteArray>{kProvider, cmd, kProvider, cmd}
            << QList<QByteArray>{"~~", "~~", "~~"};
        // Differs from xDSL: the provider address stays in the connect keys and the disconnect
        // keys are written empty, not as "none".
        QTest::newRow("Modem without command")
            << "Modem"
            << "" << QList<QByteArray>{kProvider, "", kProvider, ""} << QList<QByteArray>{"~~", "~~", "~~"};
        QTest::newRow("Dynamic IP ignores the command")
            << "Dynamic IP" << QString::fromLatin1(cmd) << QList<QByteArray>{"none", "none", "none", "none"}
            << QList<QByteArray>{"~~", "~~", on};
        QTest::newRow("Static IP ignores the command")
            << "Static IP" << QString::fromLatin1(cmd) << QList<QByteArray>{"none", "none", "none", "none"}
            << QList<QByteArray>{"~~", on, "~~"};
        // "xdsl" matches no type, so it gets the values for no match: "none" four times and "~~"
        // in all three checks.
        QTest::newRow("type compared with its case")
            << "xdsl" << QString::fromLatin1(cmd) << QList<QByteArray>{"none", "none", "none", "none"}
            << QList<QByteArray>{"~~", "~~", "~~"};
    }

    void connectionType()
    {
        QFETCH(QString, type);
        QFETCH(QString, disconnect);
        QFETCH(QList<QByteArray>, connectKeys);
        QFETCH(QList<QByteArray>, checkKeys);
        const auto keys = definitionKeys(fields(type, disconnect), kToday);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE((QList<QByteArray>{valueOf(keys, "xDSLConnect"), valueOf(keys, "xDSLDisconnect"),
                                    valueOf(keys, "ModemConnect"), valueOf(keys, "ModemDisconnect")}),
                 connectKeys);
        QCOMPARE((QList<QByteArray>{valueOf(keys, "IsDSLCheck"), valueOf(keys, "IsStaticCheck"),
                                    valueOf(keys, "IsDynamicCheck")}),
                 checkKeys);
        // NotOnlineCheck goes in twice, whatever the type.
        QCOMPARE(valueOf(keys, "IsDynamicOffline"), QByteArray("wanip:0.0.0.0"));
        // The count holds for every row: a key that does not apply to the type is still written,
        // as "none", "~~" or empty, and is not left out.
        QCOMPARE(keys.size(), 17);
    }

    // The existing file ends without a line break after "Brand=a". The writer has to add one
    // first, or the new header would become part of that value.
    void newSectionGoesToTheEnd()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(catalogue::path(), "[Alt]\r\nBrand=a");
        writeDefinition(fields(QStringLiteral("Modem"), QString()), kToday);
        const QByteArray file = TestEnvironment::readFile(catalogue::path());
        QVERIFY(
            file.startsWith("[Alt]\r\nBrand=a\r\n[Eigenbau 1]\r\nRelease=c05.03.2002\r\nBrand=Eigen\r\n"));
        QVERIFY(file.endsWith("IsDynamicOffline=wanip:0.0.0.0\r\nNewINI=True\r\n"));
    }

    // The section is found as "[EIGENBAU 1]" although the definition is called "Eigenbau 1". A
    // lookup by exact case would append a second section for the same router.
    void nameDifferingOnlyInCaseRewritesThatSection()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(
            catalogue::path(),
            "[EIGENBAU "
            "1]\r\nRelease=u01.01.2001\r\nAuthor=ich\r\nStatusSite=alt.htm\r\n[Danach]\r\nBrand=d\r\n");
        writeDefinition(fields(QStringLiteral("xDSL"), QString()), kToday);
        const IniProfile catalogueFile(catalogue::path());
        // The header keeps its old spelling and its place before "Danach".
        QCOMPARE(catalogueFile.sectionNames(), (QList<QByteArray>{"EIGENBAU 1", "Danach"}));
        QCOMPARE(catalogueFile.readString("Eigenbau 1", "Release", ""), QByteArray("c05.03.2002"));
        QCOMPARE(catalogueFile.readString("Eigenbau 1", "Author", ""), QByteArray("ich"));
        QCOMPARE(catalogueFile.readString("Eigenbau 1", "NewINI", ""), QByteArray("True"));
        // "Statussite" finds the old "StatusSite" and replaces it in place.
        QCOMPARE(catalogueFile.readString("Eigenbau 1", "StatusSite", ""), QByteArray("status.htm"));
        // The old section had 3 keys. Of the 17 written, Release and StatusSite replace existing
        // ones and 15 are new, so 3 + 15 = 18. Author is not among the 17 and survives.
        QCOMPARE(catalogueFile.keyNames("Eigenbau 1").size(), 18);
    }

    // Either character would break the header line: "]" ends the name early, and a line break cuts
    // the line in two.
    void nameTheCatalogueCannotHoldWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("closing bracket") << "Router [v2]";
        QTest::newRow("line break") << "Router\nzwei";
    }

    void nameTheCatalogueCannotHoldWritesNothing()
    {
        QFETCH(QString, name);
        TestEnvironment env;
        const QByteArray before = "[Alt]\r\nBrand=a\r\n";
        TestEnvironment::writeFile(catalogue::path(), before);
        DefinitionFields f = fields(QStringLiteral("xDSL"), QString());
        f.name = name;
        // The refusal has to come before anything is written, which the comparison with the old
        // bytes then checks.
        QVERIFY_THROWS_EXCEPTION(PlatformError, writeDefinition(f, kToday));
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), before);
    }

    void insertThroughTheWizard()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(catalogue::path(), "[Alt]\r\nBrand=a\r\n");
        TWizard wizard;
        const QStringList texts{u"wanip:"_s,     u"<"_s,     u"wanip:0.0.0.0"_s, u"wanip:0."_s,
                                u"status.htm"_s, u"Eigen"_s, u"Eigenbau 1"_s,    u"www.eigen.example"_s};
        // Eight texts go to Edit5 up to Edit12, so texts[0] is "BeforeIP" in Edit5 and texts[6]
        // the section name in Edit11.
        for (int i = 0; i < texts.size(); ++i)
            control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(5 + i))->setText(texts[i]);
        // Index 3 has to be the static type: the "IsStaticCheck" read back below holds the
        // IsOnlineCheck text only for that one.
        control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->setCurrentIndex(3);
        // A click on a disabled button does nothing, and exec() below would then never return.
        // Checking first turns a hang into a failure.
        QVERIFY(control<QAbstractButton>(wizard, QStringLiteral("BitBtn3"))->isEnabled());

        // exec() blocks in its own event loop, so the click is queued beforehand and runs once
        // that loop has started. The captured wizard outlives it, as both are used within this
        // function.
        QTimer::singleShot(0, &wizard, [&] { click(wizard, QStringLiteral("BitBtn3")); });
        wizard.exec();
        // 2 stands for a finished insert; the refused and failed inserts below leave the value at
        // 0.
        QCOMPARE(wizard.WizardResult, 2);
        QVERIFY(!wizard.isVisible());
        const IniProfile catalogueFile(catalogue::path());
        QCOMPARE(catalogueFile.readString("Eigenbau 1", "IsStaticCheck", ""), QByteArray("wanip:0."));
        // The wizard takes the current date itself, so kToday cannot be expected here.
        QCOMPARE(catalogueFile.readString("Eigenbau 1", "Release", ""),
                 "c" + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1());
    }

    // A value the catalogue cannot hold is named with its field, in the
    // user's language, and nothing is written.
    void refusedFieldIsNamed_data()
    {
        // The number of the Edit control that gets the bad text: 6 is "AfterIP", 10 the short
        // name, 11 the router name, 13 the disconnect command.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("message");
        QTest::newRow("line break in AfterIP")
            << 6 << QStringLiteral("\r") << 1
            << QStringLiteral("The field \"AfterIP\" holds a line break, which the catalogue cannot store. "
                              "Please remove it.");
        QTest::newRow("line break in the short name, German")
            << 10 << QStringLiteral("Eig\nen") << 49
            << QStringLiteral("Das Feld \"Kurzname\" enthält einen Zeilenumbruch, den der Katalog nicht "
                              "speichern kann. Bitte entfernen Sie ihn.");
        QTest::newRow("bracket in the name")
            << 11 << QStringLiteral("Eigenbau [v2]") << 1
            << QStringLiteral("The field \"Routertype / FW\" holds \"]\", which a name in the catalogue "
                              "cannot hold. Please remove it.");
        // Country 43 has to give the German text as well as 49.
        QTest::newRow("bracket in the name, German")
            << 11 << QStringLiteral("Eigenbau [v2]") << 43
            << QStringLiteral("Das Feld \"Routertyp / FW\" enthält \"]\", das ein Name im Katalog nicht "
                              "enthalten kann. Bitte entfernen Sie es.");
        QTest::newRow("line break in the disconnect command")
            << 13 << QStringLiteral("telnet:[13]\n") << 1
            << QStringLiteral("The field \"Disconnect\" holds a line break, which the catalogue cannot "
                              "store. Please remove it.");
    }

    void refusedFieldIsNamed()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, country);
        QFETCH(QString, message);
        TestEnvironment env;
        // Set before the wizard is built and kept until the end of the test, so that the message
        // is made in this language.
        ScopedLangCountry language(country);
        const QByteArray before = "[Alt]\r\nBrand=a\r\n";
        TestEnvironment::writeFile(catalogue::path(), before);
        TWizard wizard;
        // Every other field gets a harmless "x", so only the field under test can be refused. The
        // bad text has to be set after this loop, which would overwrite it in fields 5 to 12.
        for (int n = 5; n <= 12; ++n)
            control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n))->setText(QStringLiteral("x"));
        control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(field))->setText(text);
        // Shown with show() and not exec(): a refused insert leaves the wizard open, so exec()
        // would not come back.
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        click(wizard, QStringLiteral("BitBtn3"));
        // Comparing the whole list also proves that exactly one message was shown.
        QCOMPARE(env.dialogs().shownTexts(), QStringList{message});
        QCOMPARE(env.dialogs().shown().first().icon, DialogIcon::Error);
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), before);
        QCOMPARE(wizard.WizardResult, 0);
        QVERIFY(wizard.isVisible());
        wizard.hide();
    }

    // All 17 keys in one replace of the file: where the replace cannot be
    // written the catalogue stays exactly as it was, never half a definition.
    void insertIsAllOrNothing_data()
    {
        QTest::addColumn<qint64>("free"); // bytes left on a small file system; -1 read-only file
        // The LL suffix makes the literal a qint64, which the column's type requires.
        QTest::newRow("read-only catalogue") << -1LL;
        QTest::newRow("no page free") << 0LL;
        QTest::newRow("one page free") << 4096LL;
        QTest::newRow("two pages free") << 8192LL;
    }

    void insertIsAllOrNothing()
    {
        QFETCH(qint64, free);
        TestEnvironment env;
        QTemporaryDir mountPoint;
        QByteArray before = "[Alt]\r\nBrand=a\r\n";
        // A catalogue of several pages, so a rewrite cannot fit in the room left.
        for (int i = 0; i < 400; ++i)
            before += "[Router " + QByteArray::number(i) + "]\r\nBrand=b\r\nBeforeIP=<td>WAN</td><td>\r\n";
        QString path = catalogue::path();
        bool mounted = false;
        if (free >= 0) {
            const QByteArray options = "size=64k,mode=0755";
            mounted = ::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0,
                              options.constData())
                == 0;
            if (!mounted)
                QSKIP("mounting a small file system needs the right to mount");
            // The path changes only after the mount, so the catalogue below is written onto the
            // small file system and not into the directory underneath it.
            path = mountPoint.filePath(QStringLiteral("Routers.ini"));
        }
        // Declared after mountPoint and therefore run before its destructor, so the file system is
        // gone when the temporary directory is removed. MNT_DETACH lets the unmount succeed even
        // if a file there is still open.
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
        });
        TestEnvironment::writeFile(path, before);
        if (free < 0) {
            QFile::setPermissions(path, QFile::ReadOwner);
        } else {
            // Fill what is left but `free` bytes.
            QFile filler(mountPoint.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray page(4096, 'f');
            // write() alone may only fill QFile's buffer; flush() is what makes a full file system
            // show up and end the loop.
            while (filler.write(page) == page.size() && filler.flush()) {}
            filler.close();
            // Shrinking the filler gives back exactly the wanted room: from 45056 bytes, a `free`
            // of 4096 leaves 40960. qMax keeps the size from going negative.
            filler.resize(qMax<qint64>(0, filler.size() - free));
        }
        IniProfile catalogueFile(path);
        const auto keys = definitionKeys(fields(QStringLiteral("xDSL"), QStringLiteral("x")), kToday);
        // All keys go in through a single writeStrings call. The profile is used directly because
        // writeDefinition takes no path, and this file may lie on the small file system.
        QVERIFY_THROWS_EXCEPTION(PlatformError, catalogueFile.writeStrings("Eigenbau 1", keys));
        QCOMPARE(TestEnvironment::readFile(path), before);
        // Counts the files to catch a temporary one left behind by the failed replace, hidden ones
        // included. Only the catalogue may remain, plus the filler on the small file system.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size(), free < 0 ? 1 : 2);
    }

    // The same failure seen from the window: the write error reaches the user as one message
    // naming the path, and the wizard stays open with its entries, so nothing has to be typed
    // again.
    void failedInsertKeepsTheWizardOpen()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(catalogue::path(), "[Alt]\r\nBrand=a\r\n");
        QFile::setPermissions(catalogue::path(), QFile::ReadOwner);
        TWizard wizard;
        for (int n = 5; n <= 12; ++n)
            control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n))->setText(QStringLiteral("x"));
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        click(wizard, QStringLiteral("BitBtn3"));
        QCOMPARE(env.dialogs().shownTexts(),
                 QStringList{QStringLiteral("nach %1 kann nicht geschrieben werden: Zugriff verweigert.")
                                 .arg(catalogue::path())});
        QCOMPARE(wizard.WizardResult, 0);
        QVERIFY(wizard.isVisible());
        QCOMPARE(control<QLineEdit>(wizard, QStringLiteral("Edit11"))->text(), QStringLiteral("x"));
        wizard.hide();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
KORVELIN_TEST_MAIN(DefinitionWriterTest)
#include "tst_definition_writer.moc"
