// Every text the monitor prints or shows, in both languages: a German user
// reads no English word, an English user no German one (the table of the
// system's reasons included, which never puts the transfer library's
// English into a German sentence).
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/decision_reason.h"
#include "monitor/fetch_failure_text.h"
#include "monitor/line_state.h"
#include "monitor/monitor_poll.h"
#include "monitor/monitor_settings.h"
#include "monitor/page_evaluation.h"
#include "monitor/status_file.h"
#include "platform/ini_document.h"

#include <QRegularExpression>

using namespace korvelin;
using namespace korvelin::monitor;

namespace {

// Words that give a sentence away as the other language. Marker names
// ("BeforeIP"), state words and the router's own status line are neither.
const QStringList kEnglishWords{
    QStringLiteral("the"),       QStringLiteral("is"),    QStringLiteral("not"),
    QStringLiteral("could"),     QStringLiteral("was"),   QStringLiteral("refused"),
    QStringLiteral("answer"),    QStringLiteral("found"), QStringLiteral("error"),
    QStringLiteral("page"),      QStringLiteral("using"), QStringLiteral("number"),
    QStringLiteral("shows"),     QStringLiteral("time"),  QStringLiteral("larger"),
    QStringLiteral("connection")};
const QStringList kGermanWords{QStringLiteral("der"),   QStringLiteral("die"),    QStringLiteral("das"),
                               QStringLiteral("nicht"), QStringLiteral("wurde"),  QStringLiteral("konnte"),
                               QStringLiteral("keine"), QStringLiteral("Seite"),  QStringLiteral("zeigt"),
                               QStringLiteral("ist"),   QStringLiteral("Fehler"), QStringLiteral("Antwort")};

// Every text of the monitor that a plain function gives, in the language
// chosen now.
QStringList monitorTexts()
{
    QStringList texts;
    for (int failure = int(FetchFailure::None); failure <= int(FetchFailure::Other); ++failure) {
        FetchResult result;
        result.failure = FetchFailure(failure);
        result.transferError = 56;
        result.maxBytes = 4 * 1024 * 1024;
        result.reason = "HTTP/1.1 503 Service Unavailable";
        texts << fetchFailureText(result);
        texts << judgeFetch(RouterDefinition(), result).reason;
    }
    for (int decision = int(Decision::EmptyPage); decision <= int(Decision::NoMarker); ++decision)
        texts << decisionReason(Decision(decision));
    for (int state = int(LineState::Unknown); state <= int(LineState::NoDefinition); ++state)
        texts << stateText(LineState(state));
    texts << readMonitorSettings(IniDocument("[Monitor]\r\nInterval=0\r\nTimeLimit=x\r\n")).problems;
    StatusFile gone;
    gone.pid = 0;
    if (const std::optional<QString> why = writerNotAnswering(gone, QDateTime::currentDateTimeUtc()))
        texts << *why;
    texts.removeAll(QString());
    return texts;
}

QStringList wordsOf(const QString &text)
{
    // Quoted parts are the definition's or the router's own words.
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
    return plain.split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts);
}

} // namespace

class MonitorMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void eachTextIsInOneLanguage_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QStringList>("foreignWords");
        QTest::newRow("German") << 49 << kEnglishWords;
        QTest::newRow("English") << 1 << kGermanWords;
    }

    void eachTextIsInOneLanguage()
    {
        QFETCH(int, country);
        QFETCH(QStringList, foreignWords);
        const ScopedLangCountry language(country);
        const QStringList texts = monitorTexts();
        QVERIFY(texts.size() > 30);
        for (const QString &text : texts) {
            for (const QString &word : wordsOf(text))
                QVERIFY2(!foreignWords.contains(word),
                         qPrintable(QStringLiteral("\"%1\" in: %2").arg(word, text)));
        }
    }

    // The system's reasons are ours in both languages, not the transfer
    // library's English.
    void systemReasonsAreTranslated_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("german");
        QTest::newRow("refused") << int(FetchFailure::Refused)
                                 << QStringLiteral("der Router hat die Verbindung abgelehnt");
        QTest::newRow("timed out") << int(FetchFailure::TimedOut)
                                   << QStringLiteral("keine Antwort in der Zeit");
        QTest::newRow("name not found")
            << int(FetchFailure::NameNotFound) << QStringLiteral("der Name des Routers wurde nicht gefunden");
    }

    void systemReasonsAreTranslated()
    {
        QFETCH(int, failure);
        QFETCH(QString, german);
        const ScopedLangCountry language(49);
        FetchResult result;
        result.failure = FetchFailure(failure);
        result.reason = "Couldn't connect to server (Connection refused)";
        QCOMPARE(judgeFetch(RouterDefinition(), result).reason,
                 QStringLiteral("Keine Statusseite vom Router: %1.").arg(german));
    }
};

KORVELIN_TEST_MAIN(MonitorMessagesTest)
#include "tst_monitor_messages.moc"
