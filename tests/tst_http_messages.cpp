// The plain parts the HTTP client is made of: reading an answer, knowing when
// it is complete, taking an address apart and resolving a "Location" against
// it.
#include "support/test_main.h"

#include "platform/http_address.h"
#include "platform/http_answer.h"

using namespace korvelin;

// These tests call the parsing functions directly on byte strings, with no server or connection,
// so a failure here points to the parsing and not to the network.
class HttpMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void parseAnswer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("body");
        // The header name is in lower case and its value has blanks around it, yet
        // header("Location") must find it and return "/x" trimmed.
        QTest::newRow("full answer") << QByteArray(
            "HTTP/1.0 302 Found\r\nlocation:  /x \r\nContent-Length: 3\r\n\r\nabc")
                                     << 302 << QByteArray("Found") << QByteArray("/x") << QByteArray("abc");
        // The reason is the whole rest of the status line, with the double blank kept.
        QTest::newRow("reason with blanks") << QByteArray("HTTP/1.1 404 Not  Found here\r\n\r\n") << 404
                                            << QByteArray("Not  Found here") << QByteArray() << QByteArray();
        // The status line already counts when the header breaks off; the piece "Content-Le" has no
        // colon and is passed over, and the body stays empty.
        QTest::newRow("cut inside the header") << QByteArray("HTTP/1.0 200 OK\r\nContent-Le") << 200
                                               << QByteArray("OK") << QByteArray() << QByteArray();
        QTest::newRow("nothing") << QByteArray() << 0 << QByteArray() << QByteArray() << QByteArray();
        // Without a valid status line nothing is taken as header: status 0, no reason, and all the
        // bytes become the body.
        QTest::newRow("four-digit status is no status line")
            << QByteArray("HTTP/1.0 2000 OK\r\n\r\nx") << 0 << QByteArray() << QByteArray()
            << QByteArray("HTTP/1.0 2000 OK\r\n\r\nx");
        // A negative length is ignored as if the line were absent, so the body runs to the end of
        // the bytes.
        QTest::newRow("Content-Length not a number")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nabc") << 200 << QByteArray("OK")
            << QByteArray() << QByteArray("abc");
        // 23 digits do not fit into 64 bits; such a length is ignored as well, and must not wrap
        // around to some small number that cuts the body.
        QTest::newRow("Content-Length beyond any size")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc") << 200
            << QByteArray("OK") << QByteArray() << QByteArray("abc");
        // Any three digits make a status line, 000 too: otherwise the whole
        // answer would become the body while answerSize() used its
        // Content-Length.
        QTest::newRow("status 000 is still a status line")
            << QByteArray("HTTP/1.0 000 Odd\r\nContent-Length: 2\r\n\r\nokNOT") << 0 << QByteArray("Odd")
            << QByteArray() << QByteArray("ok");
        QTest::newRow("line without colon is skipped")
            << QByteArray("HTTP/1.0 200 OK\r\nGarbage\r\nLocation: /y\r\n\r\n") << 200 << QByteArray("OK")
            << QByteArray("/y") << QByteArray();
    }

    void parseAnswer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, body);
        const http::Answer answer = http::parseAnswer(bytes);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.reason, reason);
        // A header that is not there gives an empty value, which is what rows without a Location
        // expect.
        QCOMPARE(answer.header("Location"), location);
        QCOMPARE(answer.body, body);
    }

    void answerSize_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<qsizetype>("size"); // -1: until the server closes
        // The size covers header and body: 17 bytes of status line, 19 of Content-Length, 2 of
        // blank line and 4 of body make 42. It is known although only 2 body bytes have come.
        QTest::newRow("header with Content-Length")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nab") << qsizetype(42);
        // With LF alone the lines take 16, 18 and 1 bytes, 35 in all, and a length of 0 adds
        // nothing.
        QTest::newRow("Content-Length 0")
            << QByteArray("HTTP/1.0 200 OK\nContent-Length: 0\n\n") << qsizetype(35);
        // The length has been received, but without the blank line the header may go on, so no
        // size is given yet.
        QTest::newRow("header not complete")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n") << qsizetype(-1);
        QTest::newRow("no Content-Length") << QByteArray("HTTP/1.0 200 OK\r\n\r\nab") << qsizetype(-1);
        QTest::newRow("no status line") << QByteArray("Content-Length: 1\r\n\r\n") << qsizetype(-1);
        // 18 + 19 + 2 bytes of header and 2 of body make 41; parseAnswer() above cuts its body by
        // the same rule.
        QTest::newRow("status 000") << QByteArray("HTTP/1.0 000 Odd\r\nContent-Length: 2\r\n\r\n")
                                    << qsizetype(41);
    }

    void answerSize()
    {
        QFETCH(QByteArray, received);
        QFETCH(qsizetype, size);
        // answerSize() returns an empty optional when the size is unknown; -1 stands for that in
        // the table, as no real size is negative.
        QCOMPARE(http::answerSize(received).value_or(-1), size);
    }

    void parseAddress_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<QByteArray>("authority");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << QByteArray("http://h.example/a/b?c=d") << QByteArray("http")
                               << QByteArray("h.example") << QByteArray("h.example")
                               << QByteArray("/a/b?c=d");
        // The scheme comes out in lower case, the port stays in the authority but not in the host,
        // and a missing path becomes "/".
        QTest::newRow("port") << QByteArray("HTTP://h:8080") << QByteArray("http") << QByteArray("h:8080")
                              << QByteArray("h") << QByteArray("/");
        QTest::newRow("@ in the query is no user")
            << QByteArray("http://h/x?Mail=a@b.de") << QByteArray("http") << QByteArray("h")
            << QByteArray("h") << QByteArray("/x?Mail=a@b.de");
        // The authority ends at the "?" even without a slash. Were the "@" searched for in the
        // whole address, "b.de" would become the host.
        QTest::newRow("query right after the host")
            << QByteArray("http://h?Mail=a@b.de") << QByteArray("http") << QByteArray("h") << QByteArray("h")
            << QByteArray("/?Mail=a@b.de");
        // User and password are dropped from the authority too, not just from the host.
        QTest::newRow("user left out") << QByteArray("http://u:p@h:81/x") << QByteArray("http")
                                       << QByteArray("h:81") << QByteArray("h") << QByteArray("/x");
        // The colons inside the brackets belong to the host; only the one after "]" starts the
        // port.
        QTest::newRow("IPv6") << QByteArray("http://[::1]:81/x") << QByteArray("http")
                              << QByteArray("[::1]:81") << QByteArray("[::1]") << QByteArray("/x");
        QTest::newRow("no scheme") << QByteArray("h/x") << QByteArray("http") << QByteArray("h")
                                   << QByteArray("h") << QByteArray("/x");
    }

    void parseAddress()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, scheme);
        QFETCH(QByteArray, authority);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, target);
        const http::Address address = http::parseAddress(url);
        QCOMPARE(address.scheme, scheme);
        QCOMPARE(address.authority, authority);
        QCOMPARE(address.host, host);
        QCOMPARE(address.target, target);
    }

    void resolveLocation_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("resolved");
        // Seen from http://h:81/dir/page?q=1
        QTest::newRow("absolute") << QByteArray("http://other/x") << QByteArray("http://other/x");
        QTest::newRow("scheme-relative") << QByteArray("//other:82/z") << QByteArray("http://other:82/z");
        // The port 81 must be kept, so the result is built from the authority and not from the
        // host alone.
        QTest::newRow("path-absolute") << QByteArray("/abs?x=1") << QByteArray("http://h:81/abs?x=1");
        // Everything after the last slash of the current path is replaced: "/dir/page" leaves
        // "/dir/", and "rel" is added to it.
        QTest::newRow("relative") << QByteArray("rel") << QByteArray("http://h:81/dir/rel");
        QTest::newRow("parent") << QByteArray("../up") << QByteArray("http://h:81/up");
        // Only one ".." has a directory to remove; the other two are dropped at the root.
        QTest::newRow("above the root") << QByteArray("../../../top") << QByteArray("http://h:81/top");
        // A query alone keeps the whole path, "page" included, and replaces just "q=1".
        QTest::newRow("query only") << QByteArray("?q=2") << QByteArray("http://h:81/dir/page?q=2");
        QTest::newRow("fragment dropped") << QByteArray("./same#teil") << QByteArray("http://h:81/dir/same");
        // A final "." names the directory itself, so the slash at the end stays.
        QTest::newRow("dot directory") << QByteArray("sub/.") << QByteArray("http://h:81/dir/sub/");
    }

    void resolveLocation()
    {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, resolved);
        // The base has a port, a directory and a query, so each row shows which of them are kept.
        // Changing it changes nearly all expected results above.
        const http::Address current = http::parseAddress("http://h:81/dir/page?q=1");
        QCOMPARE(http::resolveLocation(current, location), resolved);
    }
};

KORVELIN_TEST_MAIN(HttpMessagesTest)
#include "tst_http_messages.moc"
