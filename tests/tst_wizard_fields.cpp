// The wizard's fields: what Detect and Insert need, the duplicate-name box,
// and what the wizard restores at its creation.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "catalogue/catalogue.h"
#include "monitor/lan_ip.h"
#include "lang/lang.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/field_rules.h"
#include "wizard/twizard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace Qt::StringLiterals;

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Fields are addressed by number: 5 looks up the control named "Edit5". The tests below use these
// numbers throughout.
QLineEdit *edit(TWizard &wizard, int number)
{
    return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(number));
}

QAbstractButton *button(TWizard &wizard, const char *name)
{
    return control<QAbstractButton>(wizard, QLatin1String(name));
}

void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

const QString kTakenBox = QStringLiteral("Dieser Router Existiert schon! bitte verwenden sie einen anderen Namen.");

} // namespace

class WizardFieldsTest : public QObject {
    Q_OBJECT

private slots:
    // The rows ask for a third dot with at least one character after it, and a status page that is
    // not empty.
    void detectRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("statusPage");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("192.168.2.1") << "192.168.2.1" << "status.htm" << true;
        QTest::newRow("10.0.0.138") << "10.0.0.138" << "st.htm" << true;
        QTest::newRow("two dots") << "192.168.2" << "status.htm" << false;
        QTest::newRow("ends with third dot") << "192.168.2." << "status.htm" << false;
        // Only the presence of a character after the third dot counts, not that it is a digit.
        QTest::newRow("letter after third dot") << "1.2.3.x" << "status.htm" << true;
        QTest::newRow("no status page") << "192.168.2.1" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("blank status page counts") << "1.2.3.4" << " " << true;
    }

    void detectRule()
    {
        QFETCH(QString, address);
        QFETCH(QString, statusPage);
        QFETCH(bool, enabled);
        // The rule is a plain function of two strings, so it is checked without a test environment
        // or a wizard.
        QCOMPARE(wizard::detectRuleAllows(address, statusPage), enabled);
    }

    // The password decides the form. With one, the result is user:password@address; without one,
    // the user is dropped and the address stands alone.
    void lanIpIsBuiltFromTheAccessFields_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lanIp");
        QTest::newRow("user and password") << "admin" << "geheim" << "admin:geheim@192.168.1.1";
        // An empty user is written as %20 so that something stands before the colon. The restore
        // test below expects %20 to come back as an empty field.
        QTest::newRow("password alone") << "" << "geheim" << "%20:geheim@192.168.1.1";
        QTest::newRow("user without password") << "admin" << "" << "192.168.1.1";
        QTest::newRow("nothing") << "" << "" << "192.168.1.1";
        // The parts are joined as they are, so a ":" or "@" inside them looks just like a
        // separator to whoever reads the value back.
        QTest::newRow("nothing escaped") << "a:b" << "p@ss" << "a:b:p@ss@192.168.1.1";
    }

    void lanIpIsBuiltFromTheAccessFields()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, lanIp);
        QCOMPARE(monitor::buildLanIp(user, password, QStringLiteral("192.168.1.1")), lanIp);
    }

    void lanIpIsRestoredAtCreation_data()
    {
        QTest::addColumn<QString>("lanIp");  // "-" for no value
        QTest::addColumn<QStringList>("fields");  // Edit1, Edit2, Edit3
        QTest::newRow("no value") << "-" << QStringList{u""_s, u""_s, u""_s};
        QTest::newRow("address only") << "192.168.1.1" << QStringList{u"192.168.1.1"_s, u""_s, u""_s};
        QTest::newRow("empty user") << "%20:geheim@192.168.1.1" << QStringList{u"192.168.1.1"_s, u""_s, u"geheim"_s};
        QTest::newRow("user and password") << "admin:geheim@10.0.0.138" << QStringList{u"10.0.0.138"_s, u"admin"_s, u"geheim"_s};
        // Without a colon before the "@" there is no pair to split: "admin" is dropped and only
        // the address reaches the fields.
        QTest::newRow("user without colon") << "admin@10.0.0.138" << QStringList{u"10.0.0.138"_s, u""_s, u""_s};
        // Split at the first "@": the rest of the password joins the address.
        QTest::newRow("password holding @") << "admin:ge@heim@10.0.0.1" << QStringList{u"heim@10.0.0.1"_s, u"admin"_s, u"ge"_s};
    }

    void lanIpIsRestoredAtCreation()
    {
        QFETCH(QString, lanIp);
        QFETCH(QStringList, fields);
        TestEnvironment env;
        // The "-" row writes nothing at all, which tests a missing value and not an empty one.
        if (lanIp != QLatin1String("-"))
            TrellgateKey::writeString(QStringLiteral("LanIP"), lanIp, true);
        // The wizard reads the stored value while it is constructed, so everything it should find
        // has to be written before this line.
        TWizard wizard;
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QCOMPARE((QStringList{edit(wizard, 1)->text(), edit(wizard, 2)->text(), edit(wizard, 3)->text()}), fields);
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void statusPageIsRestoredAndDetectEnabledBeforeShowing()
    {
        TestEnvironment env;
        TrellgateKey::writeString(QStringLiteral("LanIP"), QStringLiteral("192.168.2.1"), true);
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "status.htm");
        TWizard wizard;
        QCOMPARE(edit(wizard, 4)->text(), QStringLiteral("status.htm"));
        // The status page appears on both pages: what is restored into Edit4 must also reach its
        // copy in Edit9.
        QCOMPARE(edit(wizard, 9)->text(), QStringLiteral("status.htm"));
        QVERIFY(button(wizard, "BitBtn1")->isEnabled());
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());
        QVERIFY(!wizard.isVisible());
    }

    void lanIpThatIsNotTextSkipsTheRestOfTheStart()
    {
        TestEnvironment env;
        {
            // The block ends the life of this QSettings object, whose destructor writes the value
            // to the file before the wizard is created and reads it.
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            // A byte array is stored instead of a string, so the value exists but has a type other
            // than text.
            raw.setValue(QStringLiteral("LanIP"), QByteArray("\x01", 1));
        }
        IniProfile(QStringLiteral("TgWatch.ini")).writeString("Trellgate", "StatusSite", "status.htm");
        TWizard wizard;
        QCOMPARE(env.dialogs().shownTexts(), QStringList{QStringLiteral("Ungültiger Datentyp für 'LanIP'")});
        // A valid StatusSite was written above, yet Edit4 stays empty: the type error ends the
        // restoring before the status page is reached.
        QCOMPARE(edit(wizard, 4)->text(), QString());
        // The rest of the window is there all the same.
        QCOMPARE(control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->currentText(), QStringLiteral("xDSL"));
    }

    void captionsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("country");
        // The order of the texts must match the list put together in the test function, because
        // the two are compared position by position.
        QTest::addColumn<QStringList>("texts");  // title, tabs, buttons 1 2 3, Label1, Label14, memo line 1
        QTest::newRow("English") << 1 << QStringList{
            u"Create a new routerdefinition"_s, u"&IP-Detection"_s, u"I&NI-File"_s, u"&Find"_s, u"A&bbort"_s, u"Ins&ert"_s,
            u"Router IP-Address"_s, u"(for example Trellgate)"_s,
            u"Here you can create adjustments for currently not supported Routers."_s};
        QTest::newRow("German") << 41 << QStringList{
            u"Neue Routerdefinition erstellen"_s, u"&IP-Erkennung"_s, u"I&NI-Datei"_s, u"&Finden"_s, u"A&bbrechen"_s, u"&Einfügen"_s,
            u"Router IP-Adresse"_s, u"(z.B. Trellgate)"_s,
            u"Hier können Sie Anpassungen für momentan nicht unterstützte Router selbst erstellen."_s};
    }

    void captionsFollowTheLanguage()
    {
        QFETCH(int, country);
        QFETCH(QStringList, texts);
        TestEnvironment env;
        // Set before the wizard is created, since the captions are read straight after
        // construction with no later change of language.
        ScopedLangCountry language(country);
        TWizard wizard;
        auto *pages = control<QTabWidget>(wizard, QStringLiteral("PageControl1"));
        const QStringList memo = control<QPlainTextEdit>(wizard, QStringLiteral("Memo1"))->toPlainText().split(QLatin1Char('\n'));
        // Also guards the indexing below: on another line count QCOMPARE returns before memo[1] or
        // memo[4] is read.
        QCOMPARE(memo.size(), 7);
        QVERIFY(memo[1].isEmpty() && memo[4].isEmpty());
        QCOMPARE((QStringList{wizard.windowTitle(), pages->tabText(0), pages->tabText(1),
                              button(wizard, "BitBtn1")->text(), button(wizard, "BitBtn2")->text(),
                              button(wizard, "BitBtn3")->text(), controlText(wizard, QStringLiteral("Label1")),
                              controlText(wizard, QStringLiteral("Label14")), memo[0]}),
                 texts);
        // Not part of the table because it is expected to be the same in both languages.
        QCOMPARE(controlText(wizard, QStringLiteral("Label5")), QStringLiteral("BeforeIP"));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(wizard.objectName(), QStringLiteral("Wizard"));
        QCOMPARE(wizard.size(), QSize(521, 321));
    }

    void detectStaysEnabledOnceEnabled()
    {
        TestEnvironment env;
        TWizard wizard;
        type(edit(wizard, 4), QStringLiteral("st.htm"));
        type(edit(wizard, 1), QStringLiteral("10.0.0."));
        // "10.0.0." has its third dot but nothing after it, so the rule does not hold yet. The
        // next "1" completes the address.
        QVERIFY(!button(wizard, "BitBtn1")->isEnabled());
        type(edit(wizard, 1), QStringLiteral("1"));
        QVERIFY(button(wizard, "BitBtn1")->isEnabled());
        edit(wizard, 1)->clear();
        edit(wizard, 4)->clear();
        // Both fields are empty now and the rule no longer holds, yet the button stays enabled: a
        // change can switch Detect on but not off again.
        QVERIFY(button(wizard, "BitBtn1")->isEnabled());
    }

    void statusPageChangesOverwriteTheSecondPageCopy()
    {
        TestEnvironment env;
        TWizard wizard;
        type(edit(wizard, 4), QStringLiteral("a.htm"));
        edit(wizard, 9)->setText(QStringLiteral("von Hand"));
        // The key goes into Edit1, not Edit4. Even so Edit4 is copied again and replaces the text
        // set by hand in Edit9, so a change in either field triggers the copy.
        type(edit(wizard, 1), QStringLiteral("1"));
        QCOMPARE(edit(wizard, 9)->text(), QStringLiteral("a.htm"));
    }

    void insertNeedsEveryRequiredField()
    {
        TestEnvironment env;
        TWizard wizard;
        // A single blank is enough to count as filled. Edit9 is left out of the list so that it
        // alone keeps Insert disabled.
        for (int n : {5, 6, 7, 8, 10, 11, 12})
            edit(wizard, n)->setText(QStringLiteral(" "));
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());  // Edit9 still empty
        type(edit(wizard, 4), QStringLiteral("s"));  // copied into Edit9
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
        // Neither the connection type nor the disconnect command matter.
        control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->setCurrentIndex(2);
        edit(wizard, 13)->setText(QStringLiteral("x"));
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
        edit(wizard, 12)->clear();
        // Unlike Detect, Insert is worked out anew in both directions: emptying one required field
        // disables it again.
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());
        edit(wizard, 12)->setText(QStringLiteral("x"));
        // An empty "AfterIP" is what a line end after the address reads back
        // as; the field says what it means.
        edit(wizard, 6)->clear();
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
        QVERIFY(!edit(wizard, 6)->placeholderText().isEmpty());
    }

    void takenNameIsReportedOnEveryChange()
    {
        TestEnvironment env;
        ScopedLangCountry german(49);
        // The catalogue needs to hold the section before a name is entered, as the name is checked
        // against it.
        TestEnvironment::writeFile(catalogue::path(), "[Mein Router]\r\nBrand=x\r\n");
        TWizard wizard;
        // Leaves out Edit9, which is filled through Edit4 below, and Edit11, the name itself. With
        // everything else filled, the name alone decides about Insert afterwards.
        for (int n : {5, 6, 7, 8, 10, 12})
            edit(wizard, n)->setText(QStringLiteral("x"));
        type(edit(wizard, 4), QStringLiteral("s"));
        QVERIFY(env.dialogs().shown().isEmpty());

        edit(wizard, 11)->setText(QStringLiteral("Mein Router"));
        QCOMPARE(env.dialogs().shown().size(), 1);
        const auto box = env.dialogs().shown().first();
        QCOMPARE(box.title, QStringLiteral("Fehler"));
        QCOMPARE(box.icon, DialogIcon::Error);
        QCOMPARE(box.text, kTakenBox);
        QCOMPARE(box.buttons, QList<DialogButton>{DialogButton::Ok});
        // All required fields are filled at this point, so it is the taken name that keeps Insert
        // disabled.
        QVERIFY(!button(wizard, "BitBtn3")->isEnabled());

        // Typing on the first page changes Edit9 and so asks again.
        type(edit(wizard, 4), QStringLiteral("t"));
        // One typed character is one change and so brings exactly one more box; a longer text
        // typed here would raise the count by its length.
        QCOMPARE(env.dialogs().shown().size(), 2);
        // The disconnect command and the type are not watched.
        edit(wizard, 13)->setText(QStringLiteral("x"));
        QCOMPARE(env.dialogs().shown().size(), 2);

        // A free name brings no further box and enables Insert at once, with no other field
        // touched.
        edit(wizard, 11)->setText(QStringLiteral("Mein Router 2"));
        QCOMPARE(env.dialogs().shown().size(), 2);
        QVERIFY(button(wizard, "BitBtn3")->isEnabled());
    }

    // The INI service stores a name without blanks around it and finds it
    // whatever its letter case: each of these would rewrite [Mein Router].
    void takenNameAsTheCatalogueStoresIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("exact") << QStringLiteral("Mein Router") << true;
        QTest::newRow("trailing blank") << QStringLiteral("Mein Router ") << true;
        QTest::newRow("leading blank and tab") << QStringLiteral(" \tMein Router") << true;
        QTest::newRow("other letter case") << QStringLiteral("mein ROUTER") << true;
        // Blanks are ignored only at the ends of the name. The doubled blank inside makes it a
        // different one.
        QTest::newRow("blank inside") << QStringLiteral("Mein  Router") << false;
        QTest::newRow("longer") << QStringLiteral("Mein Router 2") << false;
        // Only A-Z fold; the profile functions keep umlauts apart.
        QTest::newRow("umlaut case") << QStringLiteral("Mein Rüter") << false;
    }

    void takenNameAsTheCatalogueStoresIt()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        // The catalogue names are bytes: 0xDC is the capital "Ü" in Windows-1252, while the "ü" of
        // the table row is 0xFC. Since only A-Z fold, the two stay different and the name is free.
        QCOMPARE(wizard::nameTaken({"Mein Router", "Mein R\xDC" "ter"}, name), taken);
    }

    void settingTheSameTextRunsNoRule()
    {
        TestEnvironment env;
        TestEnvironment::writeFile(catalogue::path(), "[Mein Router]\r\nBrand=x\r\n");
        TWizard wizard;
        edit(wizard, 11)->setText(QStringLiteral("Mein Router"));
        QCOMPARE(env.dialogs().shown().size(), 1);
        // QLineEdit sends no textChanged when the new text equals the old one, so the check does
        // not run and the count stays at 1.
        edit(wizard, 11)->setText(QStringLiteral("Mein Router"));
        QCOMPARE(env.dialogs().shown().size(), 1);
    }

    void cancelHidesAndReportsCancelled()
    {
        TestEnvironment env;
        TWizard wizard;
        // exec() blocks, so the click is queued first and runs as soon as its event loop starts.
        // Without it the test would wait there for good.
        QTimer::singleShot(0, &wizard, [&] {
            edit(wizard, 10)->setText(QStringLiteral("behalten"));
            click(wizard, QStringLiteral("BitBtn2"));
        });
        wizard.exec();
        QCOMPARE(wizard.WizardResult, 1);
        QVERIFY(!wizard.isVisible());
        // Cancelling hides the window but neither destroys it nor clears its fields, so the
        // entered text can still be read.
        QCOMPARE(edit(wizard, 10)->text(), QStringLiteral("behalten"));
    }

    void passwordIsShownAsStars()
    {
        TestEnvironment env;
        TWizard wizard;
        QLineEdit *password = edit(wizard, 3);
        type(password, QStringLiteral("geheim"));
        QCOMPARE(password->text(), QStringLiteral("geheim"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The field still holds the real text; only the display changes, with one star for each of
        // the six letters.
        QCOMPARE(password->displayText(), QStringLiteral("******"));
        // The other fields keep the style of the window.
        QCOMPARE(edit(wizard, 2)->style(), wizard.style());
    }

    void characterWithoutAnsiByteIsRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("message");  // empty: accepted
        const QString english = QStringLiteral(
            " cannot be used here.\r\rPlease use only characters of the Western European Windows "
            "character set (Windows-1252).");
        const QString german = QStringLiteral(
            " kann hier nicht verwendet werden.\r\rBitte verwenden Sie nur Zeichen des "
            "westeuropäischen Windows-Zeichensatzes (Windows-1252).");
        QTest::newRow("address, Polish l, English")
            << 1 << QStringLiteral("ł") << 1 << QStringLiteral("The character \"ł\" (U+0142)") + english;
        QTest::newRow("name, Polish l, German")
            << 11 << QStringLiteral("ł") << 49 << QStringLiteral("Das Zeichen \"ł\" (U+0142)") + german;
        // This character lies outside the 16-bit range and takes two QChars in the string. The
        // message must name it as one character, U+1F600, not as two halves.
        QTest::newRow("password, beyond 65535")
            << 3 << QStringLiteral("😀") << 43 << QStringLiteral("Das Zeichen \"😀\" (U+1F600)") + german;
        QTest::newRow("disconnect command, Cyrillic")
            << 13 << QStringLiteral("ж") << 44 << QStringLiteral("The character \"ж\" (U+0436)") + english;
        // A code point above 255 is not refused as such: the euro sign is U+20AC but has the byte
        // 0x80 in Windows-1252.
        QTest::newRow("euro sign has a byte") << 12 << QStringLiteral("€") << 49 << QString();
        QTest::newRow("umlaut has a byte") << 10 << QStringLiteral("ä") << 1 << QString();
    }

    void characterWithoutAnsiByteIsRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, country);
        QFETCH(QString, message);
        TestEnvironment env;
        ScopedLangCountry language(country);
        TWizard wizard;
        QLineEdit *target = edit(wizard, field);
        target->setText(QStringLiteral("ab"));
        target->setFocus();
        // The characters have no key code of their own, so the event carries them as text with
        // Key_unknown. Going in as key input, they take the same path as typing.
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, typed, Qt::NoModifier);
        // Lets queued events run, so that a box shown only after the key event is handled is
        // counted too.
        QCoreApplication::processEvents();
        if (message.isEmpty()) {
            // setText() leaves the cursor at the end, so an accepted character follows "ab".
            QCOMPARE(target->text(), QStringLiteral("ab") + typed);
            QVERIFY(env.dialogs().shown().isEmpty());
            return;
        }
        QCOMPARE(target->text(), QStringLiteral("ab"));
        QCOMPARE(env.dialogs().shownTexts(), QStringList{message});
        QCOMPARE(env.dialogs().shown().first().icon, DialogIcon::Information);
        // Pasted along with characters that have a byte: refused as a whole.
        env.dialogs().clearShown();
        target->insert(QStringLiteral("x") + typed + QStringLiteral("y"));
        QCoreApplication::processEvents();
        // "x" and "y" would be allowed on their own, but nothing of the pasted text may go in, and
        // only one message appears for it.
        QCOMPARE(target->text(), QStringLiteral("ab"));
        QCOMPARE(env.dialogs().shownTexts(), QStringList{message});
    }

    void escapeDoesNotCloseTheWizard()
    {
        TestEnvironment env;
        TWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // QDialog hides itself on Escape by default, so this fails if the wizard leaves that key
        // to the base class.
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(wizard.isVisible());
        wizard.hide();
    }
};

KORVELIN_TEST_MAIN(WizardFieldsTest)
#include "tst_wizard_fields.moc"
