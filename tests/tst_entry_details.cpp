// What the main window shows for the selected entry: the release date in the
// detail label and the tooltip, Activate enabled, Send for user-made ones.
#include "support/main_window_fixture.h"
#include "support/test_main.h"

#include "app/entry_details.h"
#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// The list holds the fixed entries at 0 and 1; these sections follow.
const QByteArray kCatalogue = "[Linksys]\r\nRelease=u02.09.2001\r\nBrand=Linksys\r\n"
                              "[Eigenbau]\r\nRelease=c05.03.2002\r\nNewINI=True\r\n"
                              "[Ohne Datum]\r\nBrand=x\r\n"
                              "[Klein]\r\nRelease=c\r\nNewINI=true\r\n";

// Starts the main window on the catalogue above, which gives rows 2 Linksys (updated), 3 Eigenbau
// (user-made), 4 Ohne Datum (no release) and 5 Klein (a bare "c" and a lower-case "true"). The
// tests select by these numbers, so a section added or moved in the catalogue shifts them. Label5
// shows the release text, BitBtn1 is Activate and BitBtn5 is Send.
struct Window : MainWindowFixture {
    Window() { start(kCatalogue); }
    QLabel *label() { return control<QLabel>(*form, QStringLiteral("Label5")); }
    QAbstractButton *button(const char *name) { return control<QAbstractButton>(*form, QLatin1String(name)); }
};

} // namespace

class EntryDetailsTest : public QObject {
    Q_OBJECT

private slots:
    // Only a lower-case "c" or "u" in first place is a code: it is replaced by the phrase for the
    // language, and the rest follows unchanged. Anything else is shown as it stands.
    void releaseLabel_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<QString>("label");
        QTest::newRow("created, English") << 1 << QByteArray("c11.01.2002") << "Created on 11.01.2002";
        QTest::newRow("created, German") << 49 << QByteArray("c11.01.2002") << "Erstellt am 11.01.2002";
        QTest::newRow("updated, English") << 1 << QByteArray("u02.09.2001") << "Updated on 02.09.2001";
        QTest::newRow("updated, German") << 43 << QByteArray("u02.09.2001") << "Überarbeitet am 02.09.2001";
        QTest::newRow("capital C is no code") << 1 << QByteArray("C11.01.2002") << "C11.01.2002";
        QTest::newRow("capital U is no code") << 1 << QByteArray("U02.09.2001") << "U02.09.2001";
        // With nothing after the code, the phrase remains with its trailing blank; the row "Klein"
        // shows the same in the window.
        QTest::newRow("c alone keeps the blank") << 1 << QByteArray("c") << "Created on ";
        QTest::newRow("empty") << 1 << QByteArray("") << "";
        QTest::newRow("other letter") << 1 << QByteArray("x1") << "x1";
        // After "Created on" the text begins with "C": no second replacement,
        // and a German "Erstellt" is not an "u" either.
        QTest::newRow("cu") << 49 << QByteArray("cu1") << "Erstellt am u1";
    }

    void releaseLabel()
    {
        QFETCH(int, country);
        QFETCH(QByteArray, release);
        QFETCH(QString, label);
        ScopedLangCountry language(country);
        // Needs the namespace in front: inside the class the plain name would find this test slot,
        // which takes no argument.
        QCOMPARE(korvelin::releaseLabel(release), label);
    }

    void selectingAnUpdatedDefinition()
    {
        ScopedLangCountry english(1);
        Window w;
        // Nothing is selected at the start, so there is nothing to activate yet.
        QVERIFY(!w.button("BitBtn1")->isEnabled());
        clickEntry(w.list, 2);
        QCOMPARE(w.label()->text(), QStringLiteral("Updated on 02.09.2001"));
        QVERIFY(w.label()->isVisible());
        // The label must have grown with its text, or the date would be cut off.
        QVERIFY(w.label()->width() >= w.label()->sizeHint().width());
        QCOMPARE(w.list->toolTip(), QStringLiteral("Linksys: Updated on 02.09.2001"));
        QVERIFY(w.button("BitBtn1")->isEnabled());
        // isHidden() asks about the button itself, whatever the state of its parents. Send must be
        // disabled as well as hidden.
        QVERIFY(w.button("BitBtn5")->isHidden());
        QVERIFY(!w.button("BitBtn5")->isEnabled());
    }

    void userMadeDefinitionOffersSend()
    {
        ScopedLangCountry german(49);
        Window w;
        // Row 3 has NewINI=True, which is what brings up Send.
        clickEntry(w.list, 3);
        QCOMPARE(w.label()->text(), QStringLiteral("Erstellt am 05.03.2002"));
        QVERIFY(w.button("BitBtn5")->isVisible());
        QVERIFY(w.button("BitBtn5")->isEnabled());

        // "true" in other letter cases is not "True".
        clickEntry(w.list, 5);
        QCOMPARE(w.label()->text(), QStringLiteral("Erstellt am "));
        QVERIFY(w.button("BitBtn5")->isHidden());
        QVERIFY(!w.button("BitBtn5")->isEnabled());
    }

    // No language is set, as the expected texts contain no translated phrase. An entry without a
    // release keeps its label visible but empty, unlike the fixed entries, and its tooltip still
    // has the colon and blank after the name.
    void missingReleaseShowsAnEmptyLabel()
    {
        Window w;
        clickEntry(w.list, 4);
        QVERIFY(w.label()->isVisible());
        QCOMPARE(w.label()->text(), QString());
        QCOMPARE(w.list->toolTip(), QStringLiteral("Ohne Datum: "));
    }

    void fixedEntriesHideTheLabel_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("default entry") << 0;
        QTest::newRow("direct connection") << 1;
    }

    void fixedEntriesHideTheLabel()
    {
        QFETCH(int, row);
        Window w;
        // Starting from a row with label and Send on display means that the fixed entry has to
        // take both away; selected first, it could pass just because they had not been shown yet.
        clickEntry(w.list, 3); // Send shown for the user-made one
        clickEntry(w.list, row);
        QVERIFY(w.label()->isHidden());
        QCOMPARE(w.label()->text(), QString());
        // For a fixed entry the tooltip is the bare name, without the colon that goes before a
        // release text.
        QCOMPARE(w.list->toolTip(), w.list->item(row)->text());
        QVERIFY(w.button("BitBtn1")->isEnabled());
        // A fixed entry is no definition to send.
        QVERIFY(w.button("BitBtn5")->isHidden());
        QVERIFY(!w.button("BitBtn5")->isEnabled());
    }

    // Goes from a user-made entry to an ordinary one, so Send has to disappear again while the
    // label changes.
    void movingTheSelectionShowsTheNewEntry()
    {
        ScopedLangCountry english(1);
        Window w;
        clickEntry(w.list, 3);
        clickEntry(w.list, 2);
        QCOMPARE(w.label()->text(), QStringLiteral("Updated on 02.09.2001"));
        QVERIFY(w.button("BitBtn5")->isHidden());
    }

    void clearingTheSelectionShowsTheEntryThatLostIt()
    {
        ScopedLangCountry english(1);
        Window w;
        clickEntry(w.list, 2);
        // A click on the free area of the list removes the selection without choosing another row.
        // The details are expected to stay those of row 2, and Activate stays enabled.
        QTest::mouseClick(w.list->viewport(), Qt::LeftButton, Qt::NoModifier, emptySpot(w.list));
        QVERIFY(w.list->selectedItems().isEmpty());
        QCOMPARE(w.label()->text(), QStringLiteral("Updated on 02.09.2001"));
        QVERIFY(w.button("BitBtn1")->isEnabled());
        // Activate now finds nothing selected and does nothing.
        click(*w.form, QStringLiteral("BitBtn1"));
        // The answer for the start-up question has been used and no further one is queued, so
        // together with the count of one dialog this shows that Activate asked nothing.
        QCOMPARE(w.env.dialogs().unusedAnswers(), 0);
        QCOMPARE(w.env.dialogs().shown().size(), 1); // only the start-up question
    }
};

KORVELIN_TEST_MAIN(EntryDetailsTest)
#include "tst_entry_details.moc"
