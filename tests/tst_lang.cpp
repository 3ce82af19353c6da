// The language follows the country of the user's locale, read from the C
// library's locale data. The locales are built for the test with localedef
// into a private LOCPATH, so the machine needs none of them installed.
#include "support/test_main.h"

#include "lang/lang.h"

#include <QProcess>
#include <clocale>

using namespace korvelin;

namespace {

// Each name is compiled by initTestCase(). fr_LU expects German and de_BE English, so a choice
// made by the language code would fail. A new row in countryFollowsTheLocale_data() needs its
// locale listed here too, or its data is not found in the private LOCPATH.
const QStringList kLocales = {
    QStringLiteral("de_DE"), QStringLiteral("de_AT"), QStringLiteral("de_CH"),
    QStringLiteral("lb_LU"), QStringLiteral("fr_LU"), QStringLiteral("en_US"),
    QStringLiteral("en_GB"), QStringLiteral("de_BE"), QStringLiteral("it_IT"),
};

const QString kEnglish = QStringLiteral("Please select your Router:");
const QString kGerman = QStringLiteral("Bitte wählen Sie Ihren Router aus:");

} // namespace

class LangTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_locpath.isValid());
        // Two at a time: each takes a second or two.
        QList<QProcess *> running;
        // Nine names run in pairs, so four pairs are waited for inside this loop and the ninth by
        // the loop after it.
        for (const QString &name : kLocales) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral("localedef"),
                     {QStringLiteral("-i"), name, QStringLiteral("-f"), QStringLiteral("UTF-8"),
                      m_locpath.filePath(name + QStringLiteral(".UTF-8"))});
            running.append(p);
            if (running.size() == 2) {
                for (QProcess *r : running)
                    QVERIFY2(r->waitForFinished(60000) && r->exitCode() == 0,
                             r->readAllStandardError().constData());
                running.clear();
            }
        }
        for (QProcess *r : running)
            QVERIFY2(r->waitForFinished(60000) && r->exitCode() == 0, r->readAllStandardError().constData());
        // Saved after the builds and before the overwrite, so localedef runs with the caller's
        // LOCPATH and cleanupTestCase() can put that value back.
        m_savedLocpath = qgetenv("LOCPATH");
        m_savedLcAll = qgetenv("LC_ALL");
        qputenv("LOCPATH", m_locpath.path().toLocal8Bit());
    }

    void cleanupTestCase()
    {
        restore("LOCPATH", m_savedLocpath);
        restore("LC_ALL", m_savedLcAll);
    }

    void countryFollowsTheLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("country");
        QTest::addColumn<bool>("german");

        QTest::newRow("Germany") << QByteArray("de_DE.UTF-8") << 49 << true;
        QTest::newRow("Austria") << QByteArray("de_AT.UTF-8") << 43 << true;
        QTest::newRow("Switzerland") << QByteArray("de_CH.UTF-8") << 41 << true;
        QTest::newRow("Luxembourg, Luxembourgish") << QByteArray("lb_LU.UTF-8") << 352 << true;
        QTest::newRow("Luxembourg, French") << QByteArray("fr_LU.UTF-8") << 352 << true;
        QTest::newRow("United States") << QByteArray("en_US.UTF-8") << 1 << false;
        QTest::newRow("United Kingdom") << QByteArray("en_GB.UTF-8") << 44 << false;
        // The language is German, but 32 is not among the countries that expect German text in
        // this table (49, 43, 41 and 352).
        QTest::newRow("Belgium, German language") << QByteArray("de_BE.UTF-8") << 32 << false;
        QTest::newRow("Italy") << QByteArray("it_IT.UTF-8") << 39 << false;
        // Unreadable fields give 49, so German.
        QTest::newRow("C") << QByteArray("C") << 49 << true;
        QTest::newRow("POSIX") << QByteArray("POSIX") << 49 << true;
        QTest::newRow("not installed") << QByteArray("xx_YY.UTF-8") << 49 << true;
    }

    void countryFollowsTheLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(int, country);
        QFETCH(bool, german);

        // A null second argument only queries. The result is copied because a later setlocale()
        // call may overwrite the buffer it points to.
        const std::string globalBefore = std::setlocale(LC_ALL, nullptr);
        qputenv("LC_ALL", locale);

        QCOMPARE(LangCountry(), country);
        QCOMPARE(LangText(kEnglish, kGerman), german ? kGerman : kEnglish);
        // Asking must not change the process's own locale.
        QCOMPARE(std::string(std::setlocale(LC_ALL, nullptr)), globalBefore);
    }

    // An empty text is a valid answer: LangText() must return it and not fall back to the filled
    // text of the other language.
    void emptyTextOfTheChosenSideIsReturned()
    {
        qputenv("LC_ALL", "de_DE.UTF-8");
        QCOMPARE(LangText(kEnglish, QString()), QString());
        qputenv("LC_ALL", "en_US.UTF-8");
        QCOMPARE(LangText(QString(), kGerman), QString());
    }

    // Only LC_ALL changes between the two calls, taking the country from 1 to 43. If LangText()
    // kept its first answer, the second comparison would get English and fail.
    void askedAnewOnEveryCall()
    {
        qputenv("LC_ALL", "en_US.UTF-8");
        QCOMPARE(LangText(kEnglish, kGerman), kEnglish);
        qputenv("LC_ALL", "de_AT.UTF-8");
        QCOMPARE(LangText(kEnglish, kGerman), kGerman);
    }

private:
    // qgetenv() gives a null array for an unset variable and an empty, non-null one for a variable
    // set to nothing. Testing isNull() restores both states, while isEmpty() would unset the
    // second.
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_locpath;
    QByteArray m_savedLocpath;
    QByteArray m_savedLcAll;
};

KORVELIN_TEST_MAIN(LangTest)
#include "tst_lang.moc"
