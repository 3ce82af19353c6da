// The router list: two fixed entries, then the catalogue's sections with
// their brand pictures; a reload only ever appends.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "app/router_list.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ansi.h"
#include "platform/ini_profile.h"

#include <QStyleFactory>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

using namespace korvelin;
using korvelin::testing::control;
using korvelin::testing::TestEnvironment;

namespace {

// Each test builds its own TForm1, so the list is looked up in that form every time and no pointer
// outlives a test.
QListWidget *listOf(TForm1 &form)
{
    return control<QListWidget>(form, QStringLiteral("ListView1"));
}

// Which of the window's list images an entry shows: the very icon.
int imageOf(QListWidget *list, int row)
{
    // Climbs from the list to its top-level window to reach the images, so callers pass only the
    // list; it must be the one inside a TForm1.
    const QList<QIcon> &images = qobject_cast<TForm1 *>(list->window())->ImageList1();
    // Copies of a QIcon share one cache key, while an icon built anew from the same pixels gets
    // another. A match therefore proves that the entry carries an icon out of this very list, not
    // merely one that looks alike.
    const qint64 shown = list->item(row)->icon().cacheKey();
    for (int i = 0; i < images.size(); ++i) {
        if (images.at(i).cacheKey() == shown)
            return i;
    }
    // No expected index is negative, so an entry with a foreign icon fails the comparison instead
    // of passing as some picture.
    return -1;
}

// Captions of the kinds a catalogue holds, and some it seldom does: signs,
// umlauts, blanks at either end, a tab, characters beyond Latin-1.
void addUnusualEntries(QListWidget *list)
{
    // The entries borrow the icon of row 2, so the list must already hold at least one catalogue
    // section behind the two fixed entries.
    for (const QString &caption :
         {u"Fritz!Box Fon WLAN 7390 (FW 84.05.05)"_s, u"Großer Router – Modell ß/ü"_s, u" Leading blank"_s,
          u"Trailing blank "_s, u"Tab\tinside"_s, u"Ελληνικά Router"_s, u"W"_s,
          u"iiiiiiiiiiiiiiiiiiiiiiiiiiii"_s, u"\"Standleitung\" - IP über Internet & mehr"_s})
        list->addItem(new QListWidgetItem(list->item(2)->icon(), caption));
    // Giving the list as parent appends the item and hands over ownership, as addItem does above.
    // Without an icon this entry is measured and drawn with text alone.
    new QListWidgetItem(u"No picture at all"_s, list);
}

// The list's visible part as drawn now, entries and all.
QImage drawnEntries(QListWidget *list)
{
    // grab() renders at once with whichever delegate is set at that moment, so two calls around a
    // change of delegate can be compared. Frame and scroll bars lie outside the viewport and are
    // not in the picture.
    return list->viewport()->grab().toImage();
}

// The texts are copied in row order, so the result stays a valid snapshot while the list is
// reloaded.
QStringList captionsOf(QListWidget *list)
{
    QStringList captions;
    for (int i = 0; i < list->count(); ++i)
        captions.append(list->item(i)->text());
    return captions;
}

} // namespace

// The first test checks the choice of picture on bare byte strings; the others look at the list in
// a real form. Those make their TestEnvironment and any language setting before the form, because
// the constructor already fills the list from the catalogue and the country's texts.
class RouterListTest : public QObject {
    Q_OBJECT

private slots:
    void brandPicture_data()
    {
        // Captions are bytes, not QString, because the function under test works on the
        // catalogue's 8-bit text.
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<int>("image");
        QTest::newRow("zek with blank") << QByteArray("ZEK Trellgate 4Port") << 0;
        QTest::newRow("zek with hyphen") << QByteArray("ZEK-Trellgate (Standart)") << 0;
        // The three letters alone are not enough: here a "t" follows them, where the two rows
        // above have a blank or a hyphen. The caption falls back to picture 2, the one for
        // captions without a keyword.
        QTest::newRow("zek alone is no keyword") << QByteArray("Zekton 200") << 2;
        QTest::newRow("elsa") << QByteArray("Elsa Lancom DSL/I-10 (DSL)") << 3;
        QTest::newRow("lancom") << QByteArray("LANCOM 1511") << 3;
        QTest::newRow("linksys") << QByteArray("Linksys") << 4;
        QTest::newRow("teledat") << QByteArray("Teledat DSL-Router FW 3.25") << 7;
        QTest::newRow("3com") << QByteArray("3Com OfficeConnect") << 9;
        QTest::newRow("d-link") << QByteArray("D-Link DI-804") << 13;
        QTest::newRow("dlink") << QByteArray("DLink DI-704") << 13;
        QTest::newRow("us-robotics") << QByteArray("US-Robotics USR8000 (FW 1.23)") << 17;
        QTest::newRow("usrobotics") << QByteArray("USRobotics 8000") << 17;
        QTest::newRow("allied") << QByteArray("Allied Telesyn AR220E") << 21;
        // The literal is split after \xFC because a hex escape swallows every hex digit that
        // follows; joined up, the "b" and "e" of "ber" would become part of the number.
        QTest::newRow("leased line") << QByteArray("\"Standleitung\" - IP \xFC"
                                                   "ber Internet")
                                     << 22;
        // Both brands occur in the caption: Netgear alone gives 5, ZyXEL alone gives 8. The result
        // is 5 although ZyXEL stands first in the text, so the order of the keyword table decides,
        // not the position in the caption.
        QTest::newRow("two brands: earlier row wins")
            << QByteArray("ZyXEL-kompatibel wie Netgear RT314") << 5;
        QTest::newRow("capitals") << QByteArray("ZYXEL PRESTIGE 642") << 8;
        // A keyword need not start a word: "amit" is found inside "Dynamit".
        QTest::newRow("amit inside a word") << QByteArray("Dynamit Box") << 20;
        QTest::newRow("no keyword") << QByteArray("Selbstbau-Router") << 2;
        // This row and the next test the end of the text: a match may reach the last byte, but a
        // keyword that would need one byte more must neither match nor read beyond it.
        QTest::newRow("keyword at the end") << QByteArray("Router von Cisco") << 10;
        QTest::newRow("keyword cut off by the end") << QByteArray("Router von Cisc") << 2;
        // The match begun at the first "Nex" breaks off at the second "n". The search has to
        // resume at index 3 and not behind the failed piece, or "nexland" is missed.
        QTest::newRow("false start before the keyword") << QByteArray("Nexnexland ISB") << 6;
        QTest::newRow("second keyword of a row") << QByteArray("Router der Telekom") << 7;
        // Only A-Z are lower-cased: a capital umlaut is not an "a".
        QTest::newRow("non-ASCII capitals stay") << QByteArray("\xC4MIT 1") << 2;
    }

    void brandPicture()
    {
        QFETCH(QByteArray, caption);
        QFETCH(int, image);
        QCOMPARE(routerlist::brandImageIndex(caption), image);
    }

    void defaultCatalogueIsListed()
    {
        TestEnvironment env;
        ScopedLangCountry german(49);
        TForm1 form;
        QListWidget *list = listOf(form);
        // Two fixed entries and 24 sections of the default catalogue; the number changes when a
        // section is added to it.
        QCOMPARE(list->count(), 26);
        QCOMPARE(list->item(0)->text(), QStringLiteral("ZEK-Trellgate (Standart)"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Direkte Verbindung ohne Router"));
        QCOMPARE(imageOf(list, 0), 0);
        QCOMPARE(imageOf(list, 1), 1);
        QCOMPARE(list->item(2)->text(), QStringLiteral("\"Standleitung\" - IP über Internet"));
        QCOMPARE(imageOf(list, 2), 22);

        const QStringList captions = captionsOf(list);
        const QList<QPair<QString, int>> named{
            {QStringLiteral("Elsa Lancom DSL/I-10 (DSL)"), 3},
            {QStringLiteral("Teledat DSL-Router FW 3.25"), 7},
            {QStringLiteral("US-Robotics USR8000 (FW 1.23)"), 17},
            {QStringLiteral("Allied Telesyn AR220E"), 21},
            {QStringLiteral("Linksys"), 4},
        };
        for (const auto &[caption, image] : named) {
            const int row = int(captions.indexOf(caption));
            // indexOf gives -1 for a missing caption, and rows 0 and 1 are the fixed entries, so
            // this one bound rejects both cases.
            QVERIFY2(row >= 2, qPrintable(caption));
            QCOMPARE(imageOf(list, row), image);
        }
        // The search starts behind the fixed entries so that only a catalogue section can satisfy
        // it. The row is still counted from captions.begin(), which makes it a row of the whole
        // list.
        const auto zek = std::find_if(captions.begin() + 2, captions.end(),
                                      [](const QString &c) { return c.startsWith(QStringLiteral("ZEK ")); });
        QVERIFY(zek != captions.end());
        QCOMPARE(imageOf(list, int(zek - captions.begin())), 0);
        // Covers the sections not named above: whatever picture an entry gets, it must not be an
        // empty icon.
        for (int row = 0; row < list->count(); ++row)
            QVERIFY(!list->item(row)->icon().isNull());
    }

    void fixedEntriesInEnglish()
    {
        TestEnvironment env;
        // Has to stand before the form, whose constructor puts the two captions into the list.
        ScopedLangCountry english(44);
        TForm1 form;
        QCOMPARE(listOf(form)->item(0)->text(), QStringLiteral("ZEK-Trellgate (default)"));
        QCOMPARE(listOf(form)->item(1)->text(), QStringLiteral("Direct Connection without a Router"));
    }

    void catalogueWithoutSectionsOrFileListsTheFixedEntries()
    {
        TestEnvironment env;
        TForm1 form;
        QListWidget *list = listOf(form);
        // Loading only appends, so the entries made by the constructor must go first; otherwise
        // the count would still include them.
        list->clear();
        // Neither line opens a section with a bracket, so the file is present but has nothing to
        // list.
        TestEnvironment::writeFile(catalogue::path(), "; nur ein Kommentar\r\n#Brand\r\n");
        form.MyLoadRouters();
        QCOMPARE(list->count(), 2);
        list->clear();
        QFile::remove(catalogue::path());
        form.MyLoadRouters();
        QCOMPARE(list->count(), 2);
        QCOMPARE(imageOf(list, 0), 0);
        QCOMPARE(imageOf(list, 1), 1);
    }

    void sectionNamedLikeTheDefaultEntryIsListedAgain()
    {
        TestEnvironment env;
        ScopedLangCountry german(49);
        // The last line has no line break, so the section must also be read when the file ends in
        // the middle of a line.
        TestEnvironment::writeFile(catalogue::path(), "[ZEK-Trellgate (Standart)]\r\nBrand=ZEK");
        // The answer has to be waiting before the form is built, since the constructor may already
        // ask.
        env.dialogs().answer(DialogButton::No); // keep this catalogue
        TForm1 form;
        QListWidget *list = listOf(form);
        // Captions are not keys: the section is listed though entry 0 has the same text, and rows
        // 0 and 2 end up alike.
        QCOMPARE(captionsOf(list),
                 (QStringList{u"ZEK-Trellgate (Standart)"_s, u"Direkte Verbindung ohne Router"_s,
                              u"ZEK-Trellgate (Standart)"_s}));
        QCOMPARE(imageOf(list, 2), 0);
    }

    void reloadAppendsOnlyNewSections()
    {
        TestEnvironment env;
        TForm1 form;
        QListWidget *list = listOf(form);
        QVERIFY(korvelin::testing::showWindow(form));
        korvelin::testing::clickEntry(list, 5);
        const QStringList before = captionsOf(list);

        // The file has no such section yet, so it is added behind the existing ones and must turn
        // up as the last row.
        IniProfile(catalogue::path()).writeString("Neuer Netgear FR114P", "Brand", "Netgear");
        form.MyLoadRouters();
        QCOMPARE(list->count(), before.size() + 1);
        QCOMPARE(captionsOf(list).mid(0, before.size()), before);
        QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("Neuer Netgear FR114P"));
        QCOMPARE(imageOf(list, list->count() - 1), 5);
        // Current row and selection survive only because the list is not cleared and refilled on a
        // reload.
        QCOMPARE(list->currentRow(), 5);
        QVERIFY(list->item(5)->isSelected());

        form.MyLoadRouters(); // nothing new: nothing added
        QCOMPARE(list->count(), before.size() + 1);
    }

    void sectionsRemovedOrReorderedElsewhereKeepTheirEntries()
    {
        TestEnvironment env;
        TForm1 form;
        QListWidget *list = listOf(form);
        const QStringList before = captionsOf(list);

        // Another program rewrites the catalogue: fewer sections, new order.
        TestEnvironment::writeFile(catalogue::path(), "[B]\r\nBrand=b\r\n[A]\r\nBrand=a\r\n");
        form.MyLoadRouters();
        // Two sections stand against far more catalogue entries already listed, so none lies
        // beyond them: nothing is removed, renamed or sorted anew.
        QCOMPARE(captionsOf(list), before);

        // Now more sections than entries: only the positions beyond are added.
        QByteArray many;
        // Writes as many sections as the list has entries. Two of those entries are fixed, so
        // exactly two sections lie beyond the ones listed: with 26 entries, "Router 24" and
        // "Router 25", the first of which lands in row 26.
        for (int i = 0; i < before.size(); ++i)
            many += "[Router " + QByteArray::number(i) + "]\r\nBrand=x\r\n";
        TestEnvironment::writeFile(catalogue::path(), many);
        form.MyLoadRouters();
        QCOMPARE(list->count(), before.size() + 2);
        QCOMPARE(captionsOf(list).mid(0, before.size()), before);
        QCOMPARE(list->item(before.size())->text(), QStringLiteral("Router %1").arg(before.size() - 2));
    }

    // The list measures an entry from its caption's advance; every entry
    // stands where the standard measure puts it, in both languages' fixed
    // entries, the default catalogue and captions with umlauts, signs,
    // blanks at either end, a tab and characters beyond Latin-1.
    void entriesStandWhereTheStandardMeasurePutsThem_data()
    {
        QTest::addColumn<int>("country");
        QTest::newRow("English") << 1;
        QTest::newRow("German") << 49;
    }

    void entriesStandWhereTheStandardMeasurePutsThem()
    {
        QFETCH(int, country);
        ScopedLangCountry language(country);
        TestEnvironment env;
        TForm1 form;
        QListWidget *list = listOf(form);
        addUnusualEntries(list);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Taken while the list's own delegate is still in place; the standard delegate is set only
        // afterwards.
        QList<QRect> fast;
        for (int i = 0; i < list->count(); ++i)
            fast.append(list->visualItemRect(list->item(i)));
        // The list does not own its delegate, so the old one stays alive while replaced and can be
        // put back later.
        QAbstractItemDelegate *ours = list->itemDelegate();
        QStyledItemDelegate standard;
        list->setItemDelegate(&standard);
        // Changing the delegate only schedules a layout; doing it now makes sure the rectangles
        // below come from the new measure.
        list->doItemsLayout();
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(fast.at(i), list->visualItemRect(list->item(i)));

        // Measured again in a larger font, and with a caption changed, the
        // entries still stand where the standard measure puts them.
        list->setItemDelegate(ours);
        // The larger font changes every caption's width and row 3 gets a new text, so any width
        // remembered from the first round is out of date and must not be used again.
        QFont larger = list->font();
        larger.setPointSize(larger.pointSize() + 3);
        list->setFont(larger);
        list->item(3)->setText(u"Renamed: Wavelength 9000"_s);
        list->doItemsLayout();
        fast.clear();
        for (int i = 0; i < list->count(); ++i)
            fast.append(list->visualItemRect(list->item(i)));
        list->setItemDelegate(&standard);
        list->doItemsLayout();
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(fast.at(i), list->visualItemRect(list->item(i)));
        // The standard delegate is a local object and goes before the form does, so the list must
        // not keep it.
        list->setItemDelegate(ours);
    }

    // Every entry looks exactly as the standard delegate draws it: the plain
    // ones the list draws the short way, and the selected, focused, cut
    // short, disabled and unusual ones it leaves to the standard way, in
    // both languages, in a larger font and in the Windows style.
    void entriesLookAsTheStandardDelegateDrawsThem_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("situation");
        // Two languages times eight situations make 16 rows, each with a form of its own, so that
        // no situation carries over into the next.
        for (const auto &[language, country] : {std::pair{"English", 1}, std::pair{"German", 49}}) {
            for (const char *situation : {"as shown", "another window active", "selected", "focused",
                                          "larger font", "cut short", "disabled", "Windows style"})
                QTest::addRow("%s, %s", language, situation) << country << QString::fromLatin1(situation);
        }
    }

    void entriesLookAsTheStandardDelegateDrawsThem()
    {
        QFETCH(int, country);
        QFETCH(QString, situation);
        ScopedLangCountry language(country);
        TestEnvironment env;
        TForm1 form;
        QListWidget *list = listOf(form);
        addUnusualEntries(list);
        // setStyle does not take ownership; this pointer keeps the style alive while the list is
        // drawn with it.
        std::unique_ptr<QStyle> windowsStyle;
        if (situation == u"Windows style"_s) {
            windowsStyle.reset(QStyleFactory::create(u"Windows"_s));
            list->setStyle(windowsStyle.get());
        }
        if (situation == u"larger font"_s) {
            QFont larger = list->font();
            larger.setPointSize(larger.pointSize() + 3);
            list->setFont(larger);
        }
        // All entries as wide as the first: the longer captions end in "...".
        if (situation == u"cut short"_s)
            list->setUniformItemSizes(true);
        // Style, font and uniform sizes are set before this point and shape the first layout.
        // Activation, selection, focus and disabling follow, as the first and third need a window
        // on screen.
        QVERIFY(korvelin::testing::showWindow(form));
        QWidget other;
        if (situation == u"another window active"_s) {
            other.show();
            other.activateWindow();
            // Without waiting, the picture could still be drawn as for an active window, and the
            // row would test nothing of its own.
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QVERIFY(!form.isActiveWindow());
        }
        if (situation == u"selected"_s)
            list->setCurrentRow(4);
        if (situation == u"focused"_s) {
            list->setFocus();
            // NoUpdate moves the current entry without selecting it, so row 1 shows the focus but
            // not the selection.
            list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        }
        if (situation == u"disabled"_s)
            list->setEnabled(false);
        // The short way is taken in the styles that draw entries the common way.
        QVERIFY(list->style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) == 0
                || list->style()->name().compare(u"windows"_s, Qt::CaseInsensitive) == 0);

        const QImage ours = drawnEntries(list);
        QAbstractItemDelegate *listDelegate = list->itemDelegate();
        QStyledItemDelegate standard;
        list->setItemDelegate(&standard);
        // The same places for both: the list keeps the standard measure's.
        list->doItemsLayout();
        const QImage theirs = drawnEntries(list);
        // Put back before the checks, because a failing check leaves the function at once and the
        // local delegate would go while still set.
        list->setItemDelegate(listDelegate);
        // Checked apart from the content, so that a changed size is reported as such and not as a
        // difference in drawing.
        QCOMPARE(ours.size(), theirs.size());
        QVERIFY2(ours == theirs, "an entry looks different from the standard delegate's drawing");
    }
};

KORVELIN_TEST_MAIN(RouterListTest)
#include "tst_router_list.moc"
