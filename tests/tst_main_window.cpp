// The main window as the user meets it at start, and its small commands
// Exit, Info and the web link.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "resources/resources.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

using namespace korvelin;
using korvelin::testing::TestEnvironment;

using korvelin::testing::control;

namespace {

// Reads a control's text by its object name. In nothingToOpenWithIsTold() a fetched variable of
// the same name hides this function.
QString text(QWidget &window, const char *name)
{
    return korvelin::testing::controlText(window, QLatin1String(name));
}

} // namespace

// The constructor of TForm1 already does the start work, dialogs included. Each test therefore
// creates its TestEnvironment first, then sets country, files and dialog answers as needed, and
// builds the form last. The form is destroyed before the environment, because locals go in reverse
// order.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void captionsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("country");
        // The order must match the list built in captionsFollowTheLanguage(): the window title,
        // BitBtn1 to BitBtn5, then Label1 and Label4. The lists are compared as a whole, so a
        // swapped entry fails.
        QTest::addColumn<QStringList>("expected"); // title, 1, 2, 3, 4, 5, Label1, Label4
        QTest::newRow("English") << 1
                                 << QStringList{u"Routerselection for Trellgate-Monitor"_s,
                                                u"&Aktivate"_s,
                                                u"&Exit"_s,
                                                u"&Info"_s,
                                                u"&New"_s,
                                                u"&Senden"_s,
                                                u"Please select your Router:"_s,
                                                u"Freeware"_s};
        QTest::newRow("German") << 49
                                << QStringList{u"Routerauswahl für Trellgate-Monitor"_s,
                                               u"&Aktivieren"_s,
                                               u"B&eenden"_s,
                                               u"&Info"_s,
                                               u"&Neu"_s,
                                               u"&Senden"_s,
                                               u"Bitte wählen Sie Ihren Router aus:"_s,
                                               u"Freeware"_s};
    }

    void captionsFollowTheLanguage()
    {
        QFETCH(int, country);
        QFETCH(QStringList, expected);
        TestEnvironment env;
        // Must stand before the form, since the captions are read straight after construction with
        // no later refresh.
        ScopedLangCountry language(country);
        TForm1 form;
        const QStringList actual{form.windowTitle(),    text(form, "BitBtn1"), text(form, "BitBtn2"),
                                 text(form, "BitBtn3"), text(form, "BitBtn4"), text(form, "BitBtn5"),
                                 text(form, "Label1"),  text(form, "Label4")};
        QCOMPARE(actual, expected);
        QCOMPARE(text(form, "Label3"), QStringLiteral("Version 3.0.0.2"));
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void firstStartShowsTheDefaultCatalogue()
    {
        TestEnvironment env;
        TForm1 form;
        auto *list = control<QListWidget>(form, "ListView1");
        // Two of the 26 entries are the fixed ones that remain when provisioning fails, so the
        // default catalogue accounts for 24.
        QCOMPARE(list->count(), 26);
        QVERIFY(QFile::exists(catalogue::path()));
        // The start itself stores this version in the registry; the test has written nothing
        // before the form was built.
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Korvelin")), QStringLiteral("3.0.0.2"));
        QVERIFY(!control<QPushButton>(form, "BitBtn1")->isEnabled());
        // The form is never shown, so isVisible() would be false for every control here.
        // isHidden() is true only if the control itself was hidden, which is what has to be
        // checked.
        QVERIFY(control<QPushButton>(form, "BitBtn5")->isHidden());
        QVERIFY(control<QLabel>(form, "Label5")->isHidden());
        QVERIFY(control<QLabel>(form, "Label5")->text().isEmpty());
    }

    void controlsStandWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // QRect takes x, y, width and height, and geometry() is relative to the parent widget.
        // BitBtn1, BitBtn3 and BitBtn2 stand in one column, 32 pixels apart: 224, 256, 288.
        QTest::newRow("Bevel1") << "Bevel1" << QRect(0, 0, 441, 321);
        QTest::newRow("ListView1") << "ListView1" << QRect(8, 24, 421, 185);
        QTest::newRow("Bevel2") << "Bevel2" << QRect(8, 224, 313, 89);
        QTest::newRow("Image1") << "Image1" << QRect(16, 232, 88, 42);
        QTest::newRow("BitBtn5") << "BitBtn5" << QRect(240, 240, 71, 25);
        QTest::newRow("BitBtn4") << "BitBtn4" << QRect(240, 280, 71, 25);
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(332, 224, 99, 25);
        QTest::newRow("BitBtn3") << "BitBtn3" << QRect(332, 256, 99, 25);
        QTest::newRow("BitBtn2") << "BitBtn2" << QRect(332, 288, 99, 25);
    }

    void controlsStandWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        TestEnvironment env;
        TForm1 form;
        QCOMPARE(form.size(), QSize(441, 321));
        // Fetched as plain QWidget because the rows name controls of different classes.
        QCOMPARE(control<QWidget>(form, name)->geometry(), geometry);
    }

    void runningMonitorIsNoticedBeforeTheCatalogueQuestion()
    {
        TestEnvironment env;
        ScopedLangCountry english(1);
        env.setMonitorRunning(true);
        // A catalogue with one section is already there when the form starts, and no version is
        // stored in the registry. Compare catalogueSavedWithAByteOrderMarkIsExplained(), which
        // stores the version and gets no question.
        TestEnvironment::writeFile(catalogue::path(), "[Alt]\r\nBrand=x");
        // Answers are queued before the form exists, because both dialogs appear inside its
        // constructor. Ok belongs to the notice about the running monitor, No to the catalogue
        // question that follows it.
        env.dialogs().answer(DialogButton::Ok);
        env.dialogs().answer(DialogButton::No);
        TForm1 form;

        const auto shown = env.dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, QStringLiteral("Attention"));
        QCOMPARE(shown[0].text,
                 QStringLiteral("Trellgate-Monitor is running!\r\rChanges will take effect after restart of "
                                "Trellgate-Monitor."));
        QCOMPARE(shown[0].icon, DialogIcon::Information);
        QCOMPARE(shown[1].icon, DialogIcon::Question);
        // The start goes on as usual.
        QCOMPARE(control<QListWidget>(form, "ListView1")->count(), 3);
        QCOMPARE(text(form, "Label3"), QStringLiteral("Version 3.0.0.2"));
    }

    void catalogueSavedWithAByteOrderMarkIsExplained_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("explained");

        const QByteArray bom = "\xEF\xBB\xBF";
        const QByteArray body = "[Erster]\r\nBrand=a\r\n[Zweiter]\r\nBrand=b\r\n";
        const QStringList both{QStringLiteral("Erster"), QStringLiteral("Zweiter")};
        // The mark sits on the same line as [Erster], so that line does not count as a section
        // header. The list loses Erster and begins with Zweiter, and the user is told why.
        QTest::newRow("mark before the first header")
            << bom + body << QStringList{QStringLiteral("Zweiter")} << true;
        QTest::newRow("mark and blanks before the first header")
            << bom + " \t" + body << QStringList{QStringLiteral("Zweiter")} << true;
        // Only the mark's own line is lost: nothing is hidden.
        QTest::newRow("mark on a line of its own") << bom + "\r\n" + body << both << false;
        QTest::newRow("mark before a comment") << bom + "; Katalog\r\n" + body << both << false;
        QTest::newRow("no mark") << body << both << false;
    }

    void catalogueSavedWithAByteOrderMarkIsExplained()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, listed);
        QFETCH(bool, explained);

        TestEnvironment env;
        ScopedLangCountry english(1);
        // With the current version stored, the start does not ask about the catalogue. The
        // explanation is then the only dialog expected, and the count below can be exactly 1 or 0.
        TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
        TestEnvironment::writeFile(catalogue::path(), saved);
        TForm1 form;
        QCOMPARE(env.dialogs().shown().size(), explained ? 1 : 0);
        if (explained) {
            QCOMPARE(env.dialogs().shown().first().icon, DialogIcon::Information);
            QVERIFY(env.dialogs().shown().first().text.startsWith(
                QStringLiteral("Routers.ini was saved as UTF-8")));
        }
        // Listed as the profile functions read it; the file is not touched.
        auto *list = control<QListWidget>(form, "ListView1");
        // Rows 0 and 1 are the fixed entries, so the catalogue's sections start at row 2. With
        // only Zweiter listed the count is 3 and Zweiter is item 2.
        QCOMPARE(list->count(), 2 + listed.size());
        for (qsizetype i = 0; i < listed.size(); ++i)
            QCOMPARE(list->item(int(2 + i))->text(), listed[i]);
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), saved);
    }

    // The error is shown, and the list still offers the monitor's default
    // and the direct connection.
    void failedProvisioningStillListsTheFixedEntries()
    {
        TestEnvironment env;
        // Points the program at a directory that does not exist, so the catalogue cannot be
        // written. It has to be in force before the form is built, as provisioning runs in the
        // constructor.
        ScopedProgramDirectory missing(env.programDir() + QStringLiteral("/missing"));
        TForm1 form;
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown().first().title, QStringLiteral("Korvelin"));
        QVERIFY(env.dialogs().shown().first().text.startsWith(QStringLiteral("Datei ")));
        QCOMPARE(control<QListWidget>(form, "ListView1")->count(), 2);
        // The steps before it were done.
        QCOMPARE(text(form, "Label3"), QStringLiteral("Version 3.0.0.2"));
    }

    void infoWritesTheDocumentOnlyWhenMissing()
    {
        TestEnvironment env;
        TForm1 form;
        // The start must not write the document by itself; otherwise the first click would not
        // prove that Info creates it.
        QVERIFY(!QFile::exists(catalogue::infoPath()));

        QTest::mouseClick(control<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
        QCOMPARE(TestEnvironment::readFile(catalogue::infoPath()),
                 resources::rawData(QStringLiteral("INFO")));
        QCOMPARE(env.shell().opened, QStringList{catalogue::infoPath()});

        // The second click finds an existing file. Its changed content must survive, yet the file
        // is opened again, so the list of opened items grows to 2.
        const QByteArray edited = "Meine eigenen Notizen\r\n";
        TestEnvironment::writeFile(catalogue::infoPath(), edited);
        QTest::mouseClick(control<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
        QCOMPARE(TestEnvironment::readFile(catalogue::infoPath()), edited);
        QCOMPARE(env.shell().opened.size(), 2);
    }

    void infoThatCannotBeWrittenOpensNothing()
    {
        TestEnvironment env;
        TForm1 form;
        // Set only after the form was built: the start succeeds in the valid directory, and the
        // single dialog counted below comes from the click alone.
        ScopedProgramDirectory missing(env.programDir() + QStringLiteral("/missing"));
        QTest::mouseClick(control<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown().first().title, QStringLiteral("Korvelin"));
        QVERIFY(env.shell().opened.isEmpty());
    }

    void logoOpensTheWebLink()
    {
        TestEnvironment env;
        TForm1 form;
        QTest::mouseClick(control<QLabel>(form, "Image1"), Qt::LeftButton);
        QCOMPARE(env.shell().opened, QStringList{settings::webLink()});
        QVERIFY(settings::webLink().contains(QStringLiteral("redir/prog.php4?url=http://")));
    }

    // The web link rows use 44 and 41 where the Info rows use 1 and 49, so each language is
    // checked with two countries.
    void nothingToOpenWithIsTold_data()
    {
        QTest::addColumn<bool>("info"); // Info, or else the web link
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text"); // <path>: what was to be opened
        QTest::newRow("Info, English")
            << true << 1 << QStringLiteral("Attention")
            << QStringLiteral("No program could be started to open this file:\r\r<path>");
        QTest::newRow("Info, German")
            << true << 49 << QStringLiteral("Achtung")
            << QStringLiteral(
                   "Es konnte kein Programm gestartet werden, um diese Datei zu öffnen:\r\r<path>");
        QTest::newRow("web link, English")
            << false << 44 << QStringLiteral("Attention")
            << QStringLiteral("No program could be started to open this web address:\r\r<path>");
        QTest::newRow("web link, German")
            << false << 41 << QStringLiteral("Achtung")
            << QStringLiteral(
                   "Es konnte kein Programm gestartet werden, um diese Webadresse zu öffnen:\r\r<path>");
    }

    void nothingToOpenWithIsTold()
    {
        QFETCH(bool, info);
        QFETCH(int, country);
        QFETCH(QString, title);
        QFETCH(QString, text);
        TestEnvironment env;
        ScopedLangCountry language(country);
        TForm1 form;
        env.shell().canOpen = false;
        if (info)
            QTest::mouseClick(control<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
        else
            QTest::mouseClick(control<QLabel>(form, "Image1"), Qt::LeftButton);
        const QString opened = info ? catalogue::infoPath() : settings::webLink();
        // The shell double records the request even when canOpen is false, so this shows that
        // opening was tried once, with the right target, before the message appeared.
        QCOMPARE(env.shell().opened, QStringList{opened});
        QCOMPARE(env.dialogs().shown().size(), 1);
        const auto box = env.dialogs().shown().first();
        QCOMPARE(box.title, title);
        // replace() changes the string it is called on, so it works on a copy and leaves the
        // fetched text as the row gave it.
        QCOMPARE(box.text, QString(text).replace(QStringLiteral("<path>"), opened));
        QCOMPARE(box.icon, DialogIcon::Information);
        // Info still wrote the document, which the user may open by hand.
        QCOMPARE(QFile::exists(catalogue::infoPath()), info);
    }

    void exitClosesTheWindow()
    {
        TestEnvironment env;
        TForm1 form;
        form.show();
        // A window that was never shown is not visible either. Waiting until it is exposed makes
        // the isVisible() check after the click prove that Exit closed it.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(control<QPushButton>(form, "BitBtn2"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void buttonsHaveTheirGlyphs()
    {
        TestEnvironment env;
        TForm1 form;
        for (const char *name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"}) {
            const QIcon icon = control<QPushButton>(form, name)->icon();
            // A button without an icon yields a null pixmap and so a null image. The name is
            // passed as the failure message, because the loop would otherwise not tell which
            // button failed.
            QVERIFY2(!icon.pixmap(16, 16).toImage().isNull(), name);
        }
        QCOMPARE(form.ImageList1().size(), 23);
        QVERIFY(!control<QLabel>(form, "Image1")->pixmap().isNull());
    }
};

KORVELIN_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
