// Sending a user-made definition to the maker: the address check, the upload
// text and its encoding, the request as the server receives it, the answer
// box and the failures, alone and through the main window's Send button.
#include "support/local_http_server.h"
#include "support/main_window_fixture.h"
#include "support/refusing_port.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/errors.h"
#include "platform/http_client.h"
#include "platform/ini_document.h"
#include "upload/definition_upload.h"
#include "upload/http_encode.h"
#include "upload/upload_text.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// The start of every request target expected here; the encoded definition and then "&Mail=" with
// the address follow it.
const QByteArray kTarget = "/download/sendini.php4?Ini=";

// Rows of the main window: 0 default, 1 direct, 2 "Test 1".
const QByteArray kCatalogue =
    "[Test 1]\r\nBrand=ABC\r\nNewINI=True\r\n"
    "[Nur neu]\r\nNewINI=True\r\n"
    "[M\xFCller]\r\nNewINI=True\r\nHint=Gr\xFC\xDF" "e\r\n";

// Used both for the input box and for the answer or refusal that follows it; error boxes carry the
// title "Korvelin" instead.
const QString kEnglishTitle = QStringLiteral("Send settings to Delkor Rizuravivi");
const QString kGermanTitle = QStringLiteral("Einstellungen an Delkor Rizuravivi senden");

// Points the upload at a test server for the guard's lifetime.
class ScopedUploadHost {
public:
    // The host travels in an environment variable of the whole process. The destructor sets
    // kNowhereUploadHost instead of the value found before, so when guards are nested, the end of
    // the inner one does not bring back the outer one's host.
    explicit ScopedUploadHost(const QString &host) { qputenv("KORVELIN_UPLOAD_HOST", host.toLatin1()); }
    ~ScopedUploadHost() { qputenv("KORVELIN_UPLOAD_HOST", korvelin::testing::kNowhereUploadHost); }
};

// The upload on its own, as the Send button runs it.
struct Upload {
    // The order of the members matters: host reads the server's address while it is being built,
    // so server must be declared before it. Destruction runs backwards, so the guard ends while
    // the server still exists.
    TestEnvironment env;
    LocalHttpServer server;
    ScopedUploadHost host{server.hostAndPort()};
    HttpClient client;

    // Runs after all members are built, so the test environment is in place when the catalogue's
    // path is asked for and written to.
    Upload() { TestEnvironment::writeFile(catalogue::path(), kCatalogue); }

    // Queues the answer for the input box first, because the box opens inside sendDefinition. An
    // address of std::nullopt stands for Cancel, which is not the same as an empty text. The
    // upload is over on return, so tests look at boxes and requests right away.
    void send(const QString &caption, std::optional<QString> address)
    {
        env.dialogs().answerInput(address);
        runHandler([&] { upload::sendDefinition(caption, client); });
    }
    void answerWith(const QByteArray &answer)
    {
        // The answer is captured by value, as the handler is used after this function has
        // returned.
        server.setHandler([answer](const LocalHttpServer::Request &) { return answer; });
    }
    // The target of the only request the server received.
    QByteArray target()
    {
        // Zero or several requests give a marker that equals no real target, so the caller's
        // comparison fails and prints why.
        const QList<LocalHttpServer::Request> requests = server.requests();
        return requests.size() == 1 ? requests.first().target : QByteArray("<none or several>");
    }
    const QList<ShownDialog> &shown() { return env.dialogs().shown(); }
};

// The main window with the catalogue above, shown.
struct Window : MainWindowFixture {
    // Held by pointer so that a test can destroy the server in the middle of a request and so hang
    // up on the client. The host guard below only needs it while being built.
    std::unique_ptr<LocalHttpServer> server = std::make_unique<LocalHttpServer>();
    ScopedUploadHost host{server->hostAndPort()};

    Window()
    {
        start(kCatalogue);
        // Boxes from the start of the window are dropped, so a test counts only those it causes
        // itself.
        env.dialogs().clearShown();
    }
    QAbstractButton *send() { return control<QAbstractButton>(*form, QStringLiteral("BitBtn5")); }
};

} // namespace

// Goes from the inside out: first the encoder and the upload text as plain functions, then
// sendDefinition against a local server, and last the same upload through the window's button. A
// failure in the later tests is easiest to place when the earlier ones pass.
class UploadTest : public QObject {
    Q_OBJECT

private slots:
    void encoder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("letters") << QByteArray("AZaz") << QByteArray("AZaz");
        QTest::newRow("five marks stay") << QByteArray("*-.@_") << QByteArray("*-.@_");
        QTest::newRow("blank") << QByteArray("a b") << QByteArray("a+b");
        // Digits are escaped although a URL would allow them: "0" is byte 0x30 and becomes %30.
        // That is why "Test 1" shows up as Test+%31 in the requests below.
        QTest::newRow("digits") << QByteArray("0189") << QByteArray("%30%31%38%39");
        // The encoder works on bytes that are already Windows-1252, so the umlaut gives one escape
        // and not the two of UTF-8.
        QTest::newRow("a-umlaut") << QByteArray("\xE4") << QByteArray("%E4");
        QTest::newRow("highest byte") << QByteArray("\xFF") << QByteArray("%FF");
        // These three follow directly after "Z" in ASCII, which checks the upper end of the letter
        // range as well as the case of the hex digits.
        QTest::newRow("upper-case hex") << QByteArray("[\\]") << QByteArray("%5B%5C%5D");
        // A plus sign must be escaped, because a bare one stands for a blank in the encoded text.
        QTest::newRow("marks that a URL knows")
            << QByteArray("+%&=?/#~") << QByteArray("%2B%25%26%3D%3F%2F%23%7E");
        QTest::newRow("control characters") << QByteArray("\t\r\n\x7F") << QByteArray("%09%0D%0A%7F");
        // The length of 5 is given explicitly; without it QByteArray itself would stop at the NUL
        // and the encoder would never see it.
        QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << QByteArray("ab");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // The separator is a backslash and the letter n, two characters and no line break. The
        // backslash becomes %5C and the n stays.
        QTest::newRow("example") << QByteArray("[Test 1]\\nBrand=ABC")
                                 << QByteArray("%5BTest+%31%5D%5CnBrand%3DABC");
    }

    void encoder()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(upload::MyHttpEncode(text), encoded);
    }

    void uploadText_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("text");
        // The header and each key=value pair are joined by the separator, with none at the end,
        // and NewINI is left out.
        QTest::newRow("example") << QByteArray("[Test 1]\r\nBrand=ABC\r\nNewINI=True\r\n")
                                 << QByteArray("Test 1") << QByteArray("[Test 1]\\nBrand=ABC");
        QTest::newRow("file order, NewINI anywhere")
            << QByteArray("[R]\r\nZ=1\r\nNewINI=True\r\nA=2\r\n") << QByteArray("R")
            << QByteArray("[R]\\nZ=1\\nA=2");
        QTest::newRow("only NewINI") << QByteArray("[R]\r\nNewINI=True\r\n") << QByteArray("R") << QByteArray("[R]");
        // Only the exact spelling NewINI is left out, so this key goes along like any other.
        QTest::newRow("other letter case is sent")
            << QByteArray("[R]\r\nnewini=yes\r\n") << QByteArray("R") << QByteArray("[R]\\nnewini=yes");
        // Values are looked up by name like the INI service does, without
        // regard to letter case: both keys carry the first one's value.
        QTest::newRow("keys differing in letter case")
            << QByteArray("[R]\r\nKey=1\r\nKEY=2\r\n") << QByteArray("R") << QByteArray("[R]\\nKey=1\\nKEY=1");
        // A missing section gives the same text as one without keys, just the header, and no
        // error.
        QTest::newRow("no such section") << QByteArray("[A]\r\nB=c\r\n") << QByteArray("Fest") << QByteArray("[Fest]");
        QTest::newRow("empty value") << QByteArray("[R]\r\nK=\r\n") << QByteArray("R") << QByteArray("[R]\\nK=");
        // Blanks around key and value and the enclosing quotes are gone from the text, while the
        // blank inside the quotes stays.
        QTest::newRow("value as the INI service reads it")
            << QByteArray("[R]\r\nK =  \"a b\"  \r\n") << QByteArray("R") << QByteArray("[R]\\nK=a b");
        QTest::newRow("value holding backslash n")
            << QByteArray("[R]\r\nK=a\\nb\r\n") << QByteArray("R") << QByteArray("[R]\\nK=a\\nb");
        // The section is found in any letter case but sent as the entry's caption.
        QTest::newRow("caption's letter case")
            << QByteArray("[router]\r\nK=v\r\n") << QByteArray("Router") << QByteArray("[Router]\\nK=v");
    }

    void uploadText()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, text);
        QCOMPARE(upload::uploadText(IniDocument(catalogue), section), text);
    }

    void exampleRequestOnTheWire()
    {
        ScopedLangCountry english(1);
        Upload u;
        u.send(QStringLiteral("Test 1"), QStringLiteral("user@example.com"));
        QCOMPARE(u.server.requests().size(), 1);
        // Compared byte for byte, header order included. The definition is encoded as in the
        // encoder's rows, while the address keeps its @ and dot. The Host line names no port,
        // although the upload was pointed at host and port.
        QCOMPARE(u.server.requests().first().raw,
                 "GET /download/sendini.php4?Ini=%5BTest+%31%5D%5CnBrand%3DABC&Mail=user@example.com HTTP/1.0\r\n"
                 "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                 "User-Agent: Mozilla/3.0 (compatible)\r\n"
                 "Host: 127.0.0.1\r\n"
                 "\r\n");
    }

    void definitionOnTheWire_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("only NewINI") << QStringLiteral("Nur neu") << QByteArray("%5BNur+neu%5D");
        // The caption has to be turned into Windows-1252 twice over: to find the section, whose
        // name holds byte FC in the file, and to be sent as %FC. The value keeps its bytes FC and
        // DF in the same way.
        QTest::newRow("umlauts in Windows-1252")
            << QStringLiteral("Müller") << QByteArray("%5BM%FCller%5D%5CnHint%3DGr%FC%DFe");
        QTest::newRow("no section in the catalogue")
            << QStringLiteral("Standard") << QByteArray("%5BStandard%5D");
    }

    void definitionOnTheWire()
    {
        QFETCH(QString, caption);
        QFETCH(QByteArray, ini);
        Upload u;
        u.send(caption, QStringLiteral("a@b.de"));
        QCOMPARE(u.target(), kTarget + ini + "&Mail=a@b.de");
    }

    // Taken together the rows ask for at least one character before the @, a single @, and a dot
    // somewhere after it. That dot may be the only character there, as in "a@.", and a dot before
    // the @ does not count.
    void addressCheck_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral("user@example.com") << true;
        // Not the same as Cancel: an empty text that was confirmed is checked and refused with an
        // explanation.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no @") << QStringLiteral("user.example.com") << false;
        QTest::newRow(". before @, . after @ too") << QStringLiteral("jane.doe@example.org") << true;
        QTest::newRow(". only before @") << QStringLiteral("jane.doe@localhost") << false;
        QTest::newRow("no . after @") << QStringLiteral("user@localhost") << false;
        QTest::newRow("no . at all") << QStringLiteral("@") << false;
        QTest::newRow("nothing before @") << QStringLiteral("@b.c") << false;
        QTest::newRow(". right after @") << QStringLiteral("a@.") << true;
        QTest::newRow("two @") << QStringLiteral("a@b@c.d") << false;
        QTest::newRow("blank only") << QStringLiteral(" ") << false;
        QTest::newRow("blank before @ is text") << QStringLiteral(" @b.c") << true;
    }

    void addressCheck()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        ScopedLangCountry english(1);
        Upload u;
        u.send(QStringLiteral("Test 1"), address);
        QCOMPARE(u.server.requests().size(), accepted ? 1 : 0);
        // Either the answer or why the address was refused.
        QCOMPARE(u.shown().size(), 2);
        QCOMPARE(u.shown().first().kind, ShownDialog::Input);
        QCOMPARE(u.shown().last().icon, DialogIcon::Information);
        // Both outcomes show an information box, so only the text tells a refusal from the
        // server's answer.
        QCOMPARE(u.shown().last().text.contains(QStringLiteral("not an e-mail address")), !accepted);
    }

    void refusedAddressIsExplained_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 1 << QStringLiteral("jane@localhost") << kEnglishTitle
            << QStringLiteral("\"jane@localhost\" is not an e-mail address.\r\rPlease enter an address like name@example.com.");
        QTest::newRow("German") << 49 << QStringLiteral("jane@localhost") << kGermanTitle
            << QStringLiteral("\"jane@localhost\" ist keine E-Mail-Adresse.\r\rBitte geben Sie eine Adresse wie name@example.com ein.");
        // Windows-1252 has no byte for this letter. The address is otherwise well formed, so the
        // character alone is the reason for the refusal.
        QTest::newRow("character without a byte, English") << 1 << QStringLiteral("łukasz@example.pl") << kEnglishTitle
            << QStringLiteral("The character \"ł\" (U+0142) cannot be used here.\r\rPlease use only characters of the "
                              "Western European Windows character set (Windows-1252).");
        // The "ä" before it does have a byte in Windows-1252, so the message must name the first
        // character without one, not the first outside ASCII.
        QTest::newRow("character without a byte, German") << 352 << QStringLiteral("anna@exämple.de ☺") << kGermanTitle
            << QStringLiteral("Das Zeichen \"☺\" (U+263A) kann hier nicht verwendet werden.\r\rBitte verwenden Sie nur "
                              "Zeichen des westeuropäischen Windows-Zeichensatzes (Windows-1252).");
    }

    void refusedAddressIsExplained()
    {
        QFETCH(int, country);
        QFETCH(QString, address);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ScopedLangCountry language(country);
        Upload u;
        u.send(QStringLiteral("Test 1"), address);
        // The refusal comes before any connection is made.
        QVERIFY(u.server.requests().isEmpty());
        QCOMPARE(u.shown().size(), 2);
        QCOMPARE(u.shown().last().title, title);
        QCOMPARE(u.shown().last().text, text);
        QCOMPARE(u.shown().last().icon, DialogIcon::Information);
    }

    void cancelSendsNothing()
    {
        Upload u;
        u.send(QStringLiteral("Test 1"), std::nullopt);
        QVERIFY(u.server.requests().isEmpty());
        // Just the input box: Cancel ends the upload without a further message.
        QCOMPARE(u.shown().size(), 1);
    }

    void inputBox_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("English") << 1 << kEnglishTitle << QStringLiteral("Plaeas insert your e-mail address:");
        QTest::newRow("German") << 41 << kGermanTitle << QStringLiteral("Bitte geben Sie Ihre e-mail Adresse ein:");
    }

    void inputBox()
    {
        QFETCH(int, country);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        ScopedLangCountry language(country);
        Upload u;
        u.send(QStringLiteral("Test 1"), std::nullopt);
        // value(0) gives an empty dialog when none was shown, so a missing box fails the
        // comparison where first() would break the run.
        QCOMPARE(u.shown().value(0).kind, ShownDialog::Input);
        QCOMPARE(u.shown().value(0).title, title);
        QCOMPARE(u.shown().value(0).text, prompt);
    }

    // The address does not pass through the encoder used for the definition. Printable ASCII
    // characters go out as typed, and only blanks, control characters and bytes above ASCII are
    // escaped.
    void addressGoesIntoTheQuery_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("+ as typed") << QStringLiteral("a+b@c.de") << QByteArray("a+b@c.de");
        QTest::newRow("& and = as typed") << QStringLiteral("a&x=1@c.de") << QByteArray("a&x=1@c.de");
        QTest::newRow("% and # as typed") << QStringLiteral("a%41#b@c.de") << QByteArray("a%41#b@c.de");
        // A blank becomes %20 here, whereas in the definition it becomes a plus sign.
        QTest::newRow("not trimmed, blanks escaped")
            << QStringLiteral(" my name@c.de ") << QByteArray("%20my%20name@c.de%20");
        // An unescaped line break would end the request line early and turn the rest of the
        // address into header lines.
        QTest::newRow("control characters escaped") << QStringLiteral("a\tb\r\n@c.de") << QByteArray("a%09b%0D%0A@c.de");
        // The euro sign is the telling one: it is byte 80 in Windows-1252 and has no byte in
        // Latin-1, so a Latin-1 conversion would fail this row.
        QTest::newRow("Windows-1252 bytes escaped") << QStringLiteral("jörg€@c.de") << QByteArray("j%F6rg%80@c.de");
    }

    void addressGoesIntoTheQuery()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, sent);
        Upload u;
        u.send(QStringLiteral("Nur neu"), address);
        QCOMPARE(u.target(), kTarget + "%5BNur+neu%5D&Mail=" + sent);
        // Nothing else slipped into the request's header.
        QVERIFY(u.server.requests().first().raw.endsWith("\r\nHost: 127.0.0.1\r\n\r\n"));
    }

    void answerBox_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 1 << LocalHttpServer::answer(200, "OK", "Danke!") << kEnglishTitle
                                 << QStringLiteral("Routerdefinition send \"Danke!\".");
        QTest::newRow("German") << 49 << LocalHttpServer::answer(200, "OK", "Danke!") << kGermanTitle
                                << QStringLiteral("Routerdefinition gesendet \"Danke!\".");
        QTest::newRow("empty body") << 1 << LocalHttpServer::answer(200, "OK", "") << kEnglishTitle
                                    << QStringLiteral("Routerdefinition send \"\".");
        // The connection closes without even a status line. That counts as an empty answer and not
        // as an error, which the tests with a silent server further down rely on.
        QTest::newRow("server sends nothing") << 43 << QByteArray() << kGermanTitle
                                              << QStringLiteral("Routerdefinition gesendet \"\".");
        // The literal is split before the "e" because a hex escape takes in every hex digit that
        // follows, and "e" is one.
        QTest::newRow("Windows-1252 answer") << 1 << LocalHttpServer::answer(200, "OK", "Gr\xFC\xDF" "e")
                                             << kEnglishTitle << QStringLiteral("Routerdefinition send \"Grüße\".");
        // The text of the redirect itself, "umgeleitet", must not be shown, only that of the page
        // it leads to.
        QTest::newRow("after a redirect")
            << 1 << LocalHttpServer::answer(302, "Found", "umgeleitet", {"Location: /danke.php4"}) << kEnglishTitle
            << QStringLiteral("Routerdefinition send \"angekommen\".");
    }

    void answerBox()
    {
        QFETCH(int, country);
        QFETCH(QByteArray, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ScopedLangCountry language(country);
        Upload u;
        // The page a redirect leads to.
        u.server.setHandler([answer](const LocalHttpServer::Request &request) {
            // Only the first request gets the row's answer; if the target page gave it too, the
            // redirect row would never arrive.
            return request.target == "/danke.php4" ? LocalHttpServer::answer(200, "OK", "angekommen") : answer;
        });
        u.send(QStringLiteral("Test 1"), QStringLiteral("a@b.de"));
        QCOMPARE(u.shown().size(), 2);
        const ShownDialog box = u.shown().last();
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, DialogIcon::Information);
        QCOMPARE(box.buttons, QList<DialogButton>{DialogButton::Ok});
    }

    void largeAnswerShowsAScreenful_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");  // what the answer begins with
        QByteArray oneLine(20 * 1024 * 1024, 'x');
        QByteArray lines;
        // Bounded by the size of the text, not by the number of lines.
        for (int i = 0; lines.size() < 20 * 1024 * 1024; ++i)
            lines += "Zeile " + QByteArray::number(i) + "\r\n";
        QTest::newRow("20 MB in one line") << LocalHttpServer::answer(200, "OK", oneLine) << oneLine.left(200);
        // Without a Content-Length the body lasts until the connection closes, so the client can't
        // know its size in advance.
        QTest::newRow("20 MB of lines, until the server closes")
            << "HTTP/1.0 200 OK\r\n\r\n" + lines << lines.left(200);
        const QByteArray reason(5 * 1024 * 1024, 'r');
        // A failure shows the reason from the status line instead of the body, so that text has to
        // be cut as well.
        QTest::newRow("5 MB reason") << "HTTP/1.0 500 " + reason + "\r\n\r\n" << reason.left(200);
    }

    void largeAnswerShowsAScreenful()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        ScopedLangCountry english(1);
        Upload u;
        u.answerWith(answer);
        u.send(QStringLiteral("Test 1"), QStringLiteral("a@b.de"));
        QCOMPARE(u.shown().size(), 2);
        const QString shown = u.shown().last().text;
        // The beginning of the answer (line breaks aside), cut to what fits
        // on a screen.
        const auto withoutBreaks = [](QString text) {
            return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        };
        // The box may break long lines, so breaks are removed on both sides before comparing. In
        // the row of lines, 200 bytes hold ten lines of 9 and eleven of 10; without their breaks
        // 70 + 88 = 158 characters remain, enough for the 150 compared.
        QVERIFY2(withoutBreaks(shown).contains(withoutBreaks(QString::fromLatin1(body)).left(150)),
                 qPrintable(shown.left(300)));
        // A generous upper limit, with one line and 40 columns per line to spare, since the text
        // around the answer and the line breaks count too.
        QVERIFY2(shown.size() < (kScreenLines + 1) * (kScreenColumns + 40), qPrintable(QString::number(shown.size())));
        QVERIFY(shown.count(QLatin1Char('\r')) < kScreenLines + 1);
        // The dots show the reader that something was cut off.
        QVERIFY(shown.contains(QStringLiteral("...")));
    }

    void failureShowsTheErrorBox_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("text");
        // The reason from the status line is shown with a full stop added, and the HTML body is
        // ignored.
        QTest::newRow("404") << LocalHttpServer::answer(404, "Not Found", "<html>nichts</html>") << false
                             << QStringLiteral("Not Found.");
        // The server gives this answer to every target, so each redirect followed leads to the
        // next until the client's limit of 5 is passed.
        QTest::newRow("redirect loop") << LocalHttpServer::answer(302, "Found", "", {"Location: /im/kreis"}) << false
                                       << QStringLiteral("too many redirections (more than 5)");
        // 111 is Linux's number for ECONNREFUSED.
        QTest::newRow("refused") << QByteArray() << true << QStringLiteral("Connection refused (Error #111)");
    }

    void failureShowsTheErrorBox()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, refuse);
        QFETCH(QString, text);
        Upload u;
        u.answerWith(answer);
        // Has to live until the upload is over, so that its port goes on refusing.
        const RefusingPort closed;
        // Filled only for the refused row. It is created after u and therefore replaces the host
        // set there; the other rows keep the local server.
        std::optional<ScopedUploadHost> refusing;
        if (refuse)
            refusing.emplace(QStringLiteral("127.0.0.1:%1").arg(closed.port()));

        u.send(QStringLiteral("Test 1"), QStringLiteral("a@b.de"));
        QCOMPARE(u.shown().size(), 2);
        const ShownDialog box = u.shown().last();
        QCOMPARE(box.title, QStringLiteral("Korvelin"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, DialogIcon::Error);
        // A failed upload leaves the catalogue file as it was, to the byte.
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), kCatalogue);
    }

    // Through the main window.

    void sendFromTheWindow()
    {
        ScopedLangCountry english(1);
        Window w;
        w.server->setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", "Vielen Dank");
        });
        // Row 2 is "Test 1", the first entry of the catalogue after the two fixed ones.
        clickEntry(w.list, 2);
        QVERIFY(w.send()->isVisible());
        w.env.dialogs().answerInput(QStringLiteral("user@example.com"));
        click(*w.form, QStringLiteral("BitBtn5"));

        QCOMPARE(w.server->requests().value(0).target,
                 kTarget + "%5BTest+%31%5D%5CnBrand%3DABC&Mail=user@example.com");
        const QList<ShownDialog> shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, ShownDialog::Input);
        QCOMPARE(shown[1].title, kEnglishTitle);
        QCOMPARE(shown[1].text, QStringLiteral("Routerdefinition send \"Vielen Dank\"."));
        QVERIFY(w.form->isVisible());
    }

    void failureFromTheWindow()
    {
        ScopedLangCountry german(49);
        Window w;
        w.server->setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(404, "Not Found", "");
        });
        clickEntry(w.list, 2);
        w.env.dialogs().answerInput(QStringLiteral("user@example.com"));
        click(*w.form, QStringLiteral("BitBtn5"));

        // The prompt is German, but the error is not translated: its text is the reason the server
        // sent.
        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{QStringLiteral("Bitte geben Sie Ihre e-mail Adresse ein:"), QStringLiteral("Not Found.")}));
        QCOMPARE(w.env.dialogs().shown().last().title, QStringLiteral("Korvelin"));
        QVERIFY(w.form->isVisible());
        // The button must be released after a failure too, or the user could not try again.
        QVERIFY(w.send()->isEnabled());
    }

    void noSelectionSendsNothing()
    {
        Window w;
        // Called directly because the button is hidden without a selection. The handler has to
        // check the selection itself, before it asks for an address.
        w.form->BitBtn5Click();
        QVERIFY(w.env.dialogs().shown().isEmpty());
        QVERIFY(w.server->requests().isEmpty());
    }

    void sendOnlyForUserMadeDefinitions()
    {
        Window w;
        QVERIFY(w.send()->isHidden());
        clickEntry(w.list, 2);
        QVERIFY(w.send()->isVisible());
        QVERIFY(w.send()->isEnabled());
        // Neither fixed entry is a definition of the catalogue.
        for (const int fixed : {0, 1}) {
            clickEntry(w.list, fixed);
            QVERIFY2(w.send()->isHidden(), qPrintable(QString::number(fixed)));
            QVERIFY(!w.send()->isEnabled());
            // Brings the button back before the next fixed entry is clicked; otherwise entry 1
            // would pass merely because entry 0 had already hidden it.
            clickEntry(w.list, 3);
            QVERIFY(w.send()->isVisible());
        }
        // Nothing selected: nothing to send.
        QTest::mouseClick(w.list->viewport(), Qt::LeftButton, Qt::NoModifier, emptySpot(w.list));
        QVERIFY(w.list->selectedItems().isEmpty());
        QVERIFY(w.send()->isHidden());
        QVERIFY(w.server->requests().isEmpty());
    }

    void waitingUploadShowsItIsWorking()
    {
        ScopedLangCountry english(1);
        Window w;
        // Keeps the request open, so the window can be looked at while the upload is waiting.
        w.server->setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::kNoAnswer; });
        clickEntry(w.list, 2);
        w.env.dialogs().answerInput(QStringLiteral("first@example.com"));
        // A spare answer that must stay unused: if the click on the disabled button started an
        // upload, it would be taken and a third box or more would be counted below.
        w.env.dialogs().answerInput(QStringLiteral("second@example.com"));

        // Looks at the window once the server holds the request, then lets
        // the server hang up, which ends the request with an empty answer.
        bool sendEnabled = true;
        std::optional<Qt::CursorShape> cursor;
        QTimer whileWaiting;
        // Runs inside the click that starts the upload, as the client handles events while it
        // waits. With an interval of 0 it comes up again and again, and returns at once until the
        // request has arrived.
        connect(&whileWaiting, &QTimer::timeout, this, [&] {
            if (w.server->requests().isEmpty())
                return;
            // Stopped before anything else, because the clicks below may handle events and would
            // let the timer run into itself.
            whileWaiting.stop();
            sendEnabled = w.send()->isEnabled();
            if (QCursor *shown = QGuiApplication::overrideCursor())
                cursor = shown->shape();
            // A click on the disabled button starts nothing.
            click(*w.form, QStringLiteral("BitBtn5"));
            // Moving to another user-made entry keeps it disabled.
            clickEntry(w.list, 3);
            QVERIFY(!w.send()->isEnabled());
            QVERIFY(w.send()->isVisible());
            // Destroying the server closes the connection. Only this ends the wait, and with it
            // the click that started the upload.
            w.server.reset();
        });
        whileWaiting.start(0);
        click(*w.form, QStringLiteral("BitBtn5"));

        QVERIFY(!sendEnabled);
        QCOMPARE(cursor, std::optional<Qt::CursorShape>(Qt::WaitCursor));
        const QList<ShownDialog> shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, ShownDialog::Input);
        QCOMPARE(shown[1].icon, DialogIcon::Information);
        QCOMPARE(shown[1].text, QStringLiteral("Routerdefinition send \"\"."));
        // Done: ready for the next upload, the cursor as it was.
        QVERIFY(w.send()->isEnabled());
        // The wait cursor is an override on a stack; a null pointer shows that each one set was
        // also taken back.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(w.form->isVisible());
    }

    void secondSendWhileBusy()
    {
        ScopedLangCountry english(1);
        Window w;
        w.server->setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::kNoAnswer; });
        clickEntry(w.list, 2);
        w.env.dialogs().answerInput(QStringLiteral("first@example.com"));
        // Both answers are needed here, since the second upload asks for its address before it
        // runs into the busy client.
        w.env.dialogs().answerInput(QStringLiteral("second@example.com"));

        // Send is disabled while the first request waits; a second upload
        // that starts all the same (the handler run by other means) fails
        // with the busy error, whose box then lets the server hang up.
        QTimer second;
        connect(&second, &QTimer::timeout, this, [&] {
            if (w.server->requests().isEmpty())
                return;
            second.stop();
            // Calls the handler directly, which passes by the disabled button. It runs to its end
            // inside the first upload's wait.
            w.form->BitBtn5Click();
        });
        // The first upload would wait forever, so the server is dropped when the busy error
        // appears. The icon singles out that box from the two input boxes and the final answer.
        w.env.dialogs().onShow = [&](const ShownDialog &shown) {
            if (shown.icon == DialogIcon::Error)
                w.server.reset();
        };
        second.start(0);
        click(*w.form, QStringLiteral("BitBtn5"));
        // Taken off once both uploads are over, so no later box calls into this test's local
        // variables.
        w.env.dialogs().onShow = nullptr;

        const QList<ShownDialog> shown = w.env.dialogs().shown();
        // The second upload is nested in the first: its input box and its error both come before
        // the first one's answer, which is therefore last.
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].kind, ShownDialog::Input);
        QCOMPARE(shown[1].kind, ShownDialog::Input);
        QCOMPARE(shown[2].icon, DialogIcon::Error);
        QCOMPARE(shown[2].text, QStringLiteral("HTTP component is busy."));
        // The first request went on and ended with the server's silence.
        QCOMPARE(shown[3].icon, DialogIcon::Information);
        QCOMPARE(shown[3].text, QStringLiteral("Routerdefinition send \"\"."));
        // The failed second upload must not leave the button disabled or a wait cursor behind once
        // the first one is done.
        QVERIFY(w.send()->isEnabled());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

KORVELIN_TEST_MAIN(UploadTest)
#include "tst_upload.moc"
