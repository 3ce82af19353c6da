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

const QByteArray kTarget = "/download/sendini.php4?Ini=";

// Rows of the main window: 0 default, 1 direct, 2 "Test 1".
const QByteArray kCatalogue =
    "[Test 1]\r\nBrand=ABC\r\nNewINI=True\r\n"
    "[Nur neu]\r\nNewINI=True\r\n"
    "[M\xFCller]\r\nNewINI=True\r\nHint=Gr\xFC\xDF" "e\r\n";

const QString kEnglishTitle = QStringLiteral("Send settings to Delkor Rizuravivi");
const QString kGermanTitle = QStringLiteral("Einstellungen an Delkor Rizuravivi senden");

// Points the upload at a test server for the guard's lifetime.
class ScopedUploadHost {
public:
    explicit ScopedUploadHost(const QString &host) { qputenv("KORVELIN_UPLOAD_HOST", host.toLatin1()); }
    ~ScopedUploadHost() { qputenv("KORVELIN_UPLOAD_HOST", korvelin::testing::kNowhereUploadHost); }
};

// The upload on its own, as the Send button runs it.
struct Upload {
    TestEnvironment env;
    LocalHttpServer server;
    ScopedUploadHost host{server.hostAndPort()};
    HttpClient client;

    Upload() { TestEnvironment::writeFile(catalogue::path(), kCatalogue); }

    void send(const QString &caption, std::optional<QString> address)
    {
        env.dialogs().answerInput(address);
        runHandler([&] { upload::sendDefinition(caption, client); });
    }
    void answerWith(const QByteArray &answer)
    {
        server.setHandler([answer](const LocalHttpServer::Request &) { return answer; });
    }
    // The target of the only request the server received.
    QByteArray target()
    {
        const QList<LocalHttpServer::Request> requests = server.requests();
        return requests.size() == 1 ? requests.first().target : QByteArray("<none or several>");
    }
    const QList<ShownDialog> &shown() { return env.dialogs().shown(); }
};

// The main window with the catalogue above, shown.
struct Window : MainWindowFixture {
    std::unique_ptr<LocalHttpServer> server = std::make_unique<LocalHttpServer>();
    ScopedUploadHost host{server->hostAndPort()};

    Window()
    {
        start(kCatalogue);
        env.dialogs().clearShown();
    }
    QAbstractButton *send() { return control<QAbstractButton>(*form, QStringLiteral("BitBtn5")); }
};

} // namespace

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
        QTest::newRow("digits") << QByteArray("0189") << QByteArray("%30%31%38%39");
        QTest::newRow("a-umlaut") << QByteArray("\xE4") << QByteArray("%E4");
        QTest::newRow("highest byte") << QByteArray("\xFF") << QByteArray("%FF");
        QTest::newRow("upper-case hex") << QByteArray("[\\]") << QByteArray("%5B%5C%5D");
        QTest::newRow("marks that a URL knows")
            << QByteArray("+%&=?/#~") << QByteArray("%2B%25%26%3D%3F%2F%23%7E");
        QTest::newRow("control characters") << QByteArray("\t\r\n\x7F") << QByteArray("%09%0D%0A%7F");
        QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << QByteArray("ab");
        QTest::newRow("empty") << QByteArray() << QByteArray();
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
        QTest::newRow("example") << QByteArray("[Test 1]\r\nBrand=ABC\r\nNewINI=True\r\n")
                                 << QByteArray("Test 1") << QByteArray("[Test 1]\\nBrand=ABC");
        QTest::newRow("file order, NewINI anywhere")
            << QByteArray("[R]\r\nZ=1\r\nNewINI=True\r\nA=2\r\n") << QByteArray("R")
            << QByteArray("[R]\\nZ=1\\nA=2");
        QTest::newRow("only NewINI") << QByteArray("[R]\r\nNewINI=True\r\n") << QByteArray("R") << QByteArray("[R]");
        QTest::newRow("other letter case is sent")
            << QByteArray("[R]\r\nnewini=yes\r\n") << QByteArray("R") << QByteArray("[R]\\nnewini=yes");
        // Values are looked up by name like the INI service does, without
        // regard to letter case: both keys carry the first one's value.
        QTest::newRow("keys differing in letter case")
            << QByteArray("[R]\r\nKey=1\r\nKEY=2\r\n") << QByteArray("R") << QByteArray("[R]\\nKey=1\\nKEY=1");
        QTest::newRow("no such section") << QByteArray("[A]\r\nB=c\r\n") << QByteArray("Fest") << QByteArray("[Fest]");
        QTest::newRow("empty value") << QByteArray("[R]\r\nK=\r\n") << QByteArray("R") << QByteArray("[R]\\nK=");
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

    void addressCheck_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral("user@example.com") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no @") << QStringLiteral("user.example.com") << false;
        QTest::newRow(". before @, . after @ too") << QStringLiteral("first.last@example.com") << false;
        QTest::newRow("no . after @") << QStringLiteral("user@localhost") << false;
        QTest::newRow("no . at all") << QStringLiteral("@") << false;
        QTest::newRow("leading @ with a later .") << QStringLiteral("@b.c") << true;
        QTest::newRow(". right after @") << QStringLiteral("a@.") << true;
        QTest::newRow("second @ does not count") << QStringLiteral("a@b@c.d") << true;
        QTest::newRow("blank only") << QStringLiteral(" ") << false;
    }

    void addressCheck()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        Upload u;
        u.send(QStringLiteral("Test 1"), address);
        QCOMPARE(u.server.requests().size(), accepted ? 1 : 0);
        // A refused address ends silently: the input box is all there was.
        QCOMPARE(u.shown().size(), accepted ? 2 : 1);
        QCOMPARE(u.shown().first().kind, ShownDialog::Input);
    }

    void cancelSendsNothing()
    {
        Upload u;
        u.send(QStringLiteral("Test 1"), std::nullopt);
        QVERIFY(u.server.requests().isEmpty());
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
        QCOMPARE(u.shown().value(0).kind, ShownDialog::Input);
        QCOMPARE(u.shown().value(0).title, title);
        QCOMPARE(u.shown().value(0).text, prompt);
    }

    void addressGoesIntoTheQuery_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("+ as typed") << QStringLiteral("a+b@c.de") << QByteArray("a+b@c.de");
        QTest::newRow("& and = as typed") << QStringLiteral("a&x=1@c.de") << QByteArray("a&x=1@c.de");
        QTest::newRow("% and # as typed") << QStringLiteral("a%41#b@c.de") << QByteArray("a%41#b@c.de");
        QTest::newRow("not trimmed, blanks escaped")
            << QStringLiteral(" my name@c.de ") << QByteArray("%20my%20name@c.de%20");
        QTest::newRow("control characters escaped") << QStringLiteral("a\tb\r\n@c.de") << QByteArray("a%09b%0D%0A@c.de");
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
        QTest::newRow("server sends nothing") << 43 << QByteArray() << kGermanTitle
                                              << QStringLiteral("Routerdefinition gesendet \"\".");
        QTest::newRow("Windows-1252 answer") << 1 << LocalHttpServer::answer(200, "OK", "Gr\xFC\xDF" "e")
                                             << kEnglishTitle << QStringLiteral("Routerdefinition send \"Grüße\".");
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

    void failureShowsTheErrorBox_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("text");
        QTest::newRow("404") << LocalHttpServer::answer(404, "Not Found", "<html>nichts</html>") << false
                             << QStringLiteral("Not Found.");
        QTest::newRow("redirect loop") << LocalHttpServer::answer(302, "Found", "", {"Location: /im/kreis"}) << false
                                       << QStringLiteral("too many redirections (more than 5)");
        QTest::newRow("refused") << QByteArray() << true << QStringLiteral("Connection refused (Error #111)");
    }

    void failureShowsTheErrorBox()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, refuse);
        QFETCH(QString, text);
        Upload u;
        u.answerWith(answer);
        const RefusingPort closed;
        std::optional<ScopedUploadHost> refusing;
        if (refuse)
            refusing.emplace(QStringLiteral("127.0.0.1:%1").arg(closed.port()));

        u.send(QStringLiteral("Test 1"), QStringLiteral("a@b.de"));
        QCOMPARE(u.shown().size(), 2);
        const ShownDialog box = u.shown().last();
        QCOMPARE(box.title, QStringLiteral("Korvelin"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, DialogIcon::Error);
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

        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{QStringLiteral("Bitte geben Sie Ihre e-mail Adresse ein:"), QStringLiteral("Not Found.")}));
        QCOMPARE(w.env.dialogs().shown().last().title, QStringLiteral("Korvelin"));
        QVERIFY(w.form->isVisible());
        QVERIFY(w.send()->isEnabled());
    }

    void noSelectionSendsNothing()
    {
        Window w;
        w.form->BitBtn5Click();
        QVERIFY(w.env.dialogs().shown().isEmpty());
        QVERIFY(w.server->requests().isEmpty());
    }

    void secondClickWhileBusy()
    {
        ScopedLangCountry english(1);
        Window w;
        w.server->setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::kNoAnswer; });
        clickEntry(w.list, 2);
        w.env.dialogs().answerInput(QStringLiteral("first@example.com"));
        w.env.dialogs().answerInput(QStringLiteral("second@example.com"));

        // The second click comes once the server holds the first request;
        // the busy error's box then lets the server hang up, which ends the
        // first request with an empty answer.
        QTimer secondClick;
        connect(&secondClick, &QTimer::timeout, this, [&] {
            if (w.server->requests().isEmpty())
                return;
            secondClick.stop();
            QVERIFY(w.send()->isEnabled());
            click(*w.form, QStringLiteral("BitBtn5"));
        });
        w.env.dialogs().onShow = [&](const ShownDialog &shown) {
            if (shown.kind == ShownDialog::Input && !secondClick.isActive() && w.server->requests().isEmpty())
                secondClick.start(0);
            if (shown.icon == DialogIcon::Error)
                w.server.reset();
        };
        click(*w.form, QStringLiteral("BitBtn5"));
        w.env.dialogs().onShow = nullptr;

        const QList<ShownDialog> shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].kind, ShownDialog::Input);
        QCOMPARE(shown[1].kind, ShownDialog::Input);
        QCOMPARE(shown[2].icon, DialogIcon::Error);
        QCOMPARE(shown[2].text, QStringLiteral("HTTP component is busy."));
        // The first request went on and ended with the server's silence.
        QCOMPARE(shown[3].icon, DialogIcon::Information);
        QCOMPARE(shown[3].text, QStringLiteral("Routerdefinition send \"\"."));
        QVERIFY(w.form->isVisible());
    }
};

KORVELIN_TEST_MAIN(UploadTest)
#include "tst_upload.moc"
