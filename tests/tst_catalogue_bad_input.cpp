// A catalogue that is binary, huge, has other line ends or starts with a
// byte-order mark: the program lists what it can read, explains what it
// cannot, activates byte for byte, and never changes the user's file.
#include "support/file_checks.h"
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

#include <functional>
#include <random>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

const QString kToolVersion = QStringLiteral("3.0.0.2");
constexpr qint64 kMegabyte = 1024 * 1024;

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

} // namespace

class CatalogueBadInputTest : public QObject {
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
};

KORVELIN_TEST_MAIN(CatalogueBadInputTest)
#include "tst_catalogue_bad_input.moc"
