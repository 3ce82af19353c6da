// The private-profile rules on bytes alone: parsing, reading, the buffer
// cuts, and the exact bytes a write or an erase produces.
#include "support/test_main.h"

#include "platform/ini_document.h"
#include "platform/ini_text.h"

using korvelin::IniDocument;
using korvelin::IniProfile;
namespace ini = korvelin::ini;

namespace {

// Byte strings with embedded NULs survive (a plain "..." would stop there).
template <std::size_t N> QByteArray b(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 is the length: "a\0b" has N = 4 and gives 3
    // bytes. Passing the length keeps QByteArray from measuring the text up to its first NUL.
    return QByteArray(text, qsizetype(N - 1));
}

using Names = QList<QByteArray>;

} // namespace

// Qt Test runs each slot once per row of the slot of the same name ending in _data, or just once
// if there is none. The class has no fields and every test builds its own documents, so rows and
// slots do not depend on each other.
class IniDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void readString_data()
    {
        // The column names and types have to match the QFETCH lines in readString(), and each row
        // must stream its values in this order.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");

        // Has to be the same text as the default passed in readString(). It occurs in none of the
        // files, so a row expecting it says "not found", while a row expecting "" says "found, but
        // empty".
        const QByteArray dflt = "<default>";

        // Names
        QTest::newRow("section and key ignore A-Z case")
            << b("[Trellgate]\r\nStatusSite=s.htm\r\n") << b("TRELLGATE") << b("statussite") << b("s.htm");
        // 0xC4 and 0xE4 are the upper and lower case of one letter in Windows-1252. Only A-Z is
        // folded, so the two names differ. A hex escape runs on through every hex digit, so the
        // letter after one in these literals must not be a-f.
        QTest::newRow("other letters keep their case")
            << b("[\xC4rger]\r\nk=v\r\n") << b("\xE4rger") << b("k") << dflt;
        // Blanks here are spaces and tabs. They come off both ends of the section name, the key
        // and the value, while those inside "v a l" stay.
        QTest::newRow("blanks around header, names and values")
            << b(" \t[ s ]\r\n \t key \t= \t v a l \t\r\n") << b("s") << b("key") << b("v a l");
        QTest::newRow("names passed in lose their blanks")
            << b("[s]\r\nk=v\r\n") << b(" \ts ") << b("\tk ") << b("v");
        // The k=v behind the bracket is on the header's own line and is dropped with it, so j is
        // the only key of [s].
        QTest::newRow("text after ] is ignored") << b("[s] k=v\r\nj=w\r\n") << b("s") << b("k") << dflt;
        QTest::newRow("header without ] runs to the line end")
            << b("[s x \r\nk=v\r\n") << b("s x") << b("k") << b("v");
        // An empty name is an ordinary name and can be looked up. It does not stand for the lines
        // before the first header, which belong to no section.
        QTest::newRow("empty section name") << b("[]\r\nk=v\r\n") << b("") << b("k") << b("v");
        QTest::newRow("empty key name") << b("[s]\r\n=v\r\n") << b("s") << b("") << b("v");
        QTest::newRow("key splits at the first =") << b("[s]\r\nk=a=b\r\n") << b("s") << b("k") << b("a=b");
        // Quotes are taken off values only. In a name they are characters like others, so the
        // caller has to pass them too.
        QTest::newRow("names keep their quotes")
            << b("[\"s\"]\r\n\"k\"=v\r\n") << b("\"s\"") << b("\"k\"") << b("v");
        QTest::newRow("unquoted names do not match quoted ones")
            << b("[s]\r\n\"k\"=v\r\n") << b("s") << b("k") << dflt;

        // Lines that are not keys
        QTest::newRow("lines before the first section") << b("k=v\r\n[s]\r\n") << b("") << b("k") << dflt;
        QTest::newRow("line without =") << b("[s]\r\nk\r\n") << b("s") << b("k") << dflt;
        // The key is asked for with its semicolon, to show that the line was not stored under that
        // name either. The # row below asks the same way and does get its value.
        QTest::newRow("; comment") << b("[s]\r\n;k=v\r\n") << b("s") << b(";k") << dflt;
        QTest::newRow("indented ; comment") << b("[s]\r\n \t;k=v\r\n") << b("s") << b(";k") << dflt;
        QTest::newRow("# starts no comment") << b("[s]\r\n#k=v\r\n") << b("s") << b("#k") << b("v");
        QTest::newRow("; later in a line is text")
            << b("[s]\r\nk=v ; no comment\r\n") << b("s") << b("k") << b("v ; no comment");

        // Duplicates
        QTest::newRow("first of duplicate keys wins")
            << b("[s]\r\nk=1\r\nK=2\r\n") << b("s") << b("k") << b("1");
        // [S] matches the name as well, but the search ends with the first match even though k is
        // missing there. Sections of the same name are not merged.
        QTest::newRow("only the first of duplicate sections is searched")
            << b("[s]\r\na=1\r\n[S]\r\nk=2\r\n") << b("s") << b("k") << dflt;

        // Quotes
        QTest::newRow("double quotes") << b("[s]\r\nk=\" v \"\r\n") << b("s") << b("k") << b(" v ");
        QTest::newRow("single quotes") << b("[s]\r\nk='v'\r\n") << b("s") << b("k") << b("v");
        QTest::newRow("quotes after trimming") << b("[s]\r\nk= \"v\" \r\n") << b("s") << b("k") << b("v");
        // One quote goes from each end, so ""v"" becomes "v" with its inner pair left in place.
        QTest::newRow("only one pair comes off")
            << b("[s]\r\nk=\"\"v\"\"\r\n") << b("s") << b("k") << b("\"v\"");
        QTest::newRow("mixed quotes stay") << b("[s]\r\nk=\"v'\r\n") << b("s") << b("k") << b("\"v'");
        // A pair needs two characters. Here the same quote is both first and last, and it must not
        // be removed as if it were a pair.
        QTest::newRow("a lone quote stays") << b("[s]\r\nk=\"\r\n") << b("s") << b("k") << b("\"");
        // The key exists, so the result is its empty value and not the default.
        QTest::newRow("empty quotes") << b("[s]\r\nk=''\r\n") << b("s") << b("k") << b("");

        // Line breaks and odd bytes
        QTest::newRow("LF only") << b("[a]\nx=1\n[s]\nk=v\n") << b("s") << b("k") << b("v");
        QTest::newRow("CR only") << b("[a]\rx=1\r[s]\rk=v\r") << b("s") << b("k") << b("v");
        // Any mix of CR and LF between two lines only adds empty lines, and those are neither
        // headers nor keys.
        QTest::newRow("runs of breaks") << b("[s]\n\r\r\n\n\rk=v\r\r") << b("s") << b("k") << b("v");
        QTest::newRow("no break at the end") << b("[s]\r\nk=v") << b("s") << b("k") << b("v");
        // The line starts with the byte 0xEF and not with [, so it is no header. No section is
        // open when k=v comes, and the key cannot be found.
        QTest::newRow("UTF-8 BOM hides a header on line 1")
            << b("\xEF\xBB\xBF[s]\r\nk=v\r\n") << b("s") << b("k") << dflt;
        QTest::newRow("UTF-8 BOM is part of the first name")
            << b("\xEF\xBB\xBF[s]\r\n[t]\r\n\xEF\xBB\xBFk=v\r\n") << b("t") << b("\xEF\xBB\xBFk") << b("v");
        QTest::newRow("NUL inside a value") << b("[s]\r\nk=a\0b\r\n") << b("s") << b("k") << b("a\0b");
        QTest::newRow("NUL does not end the file") << b("[s]\r\n\0\r\nk=v\r\n") << b("s") << b("k") << b("v");
        // Names and values are handled as bytes without decoding. These are not valid UTF-8, so a
        // detour through a UTF-8 string would damage them.
        QTest::newRow("Windows-1252 bytes")
            << b("[M\xFCller]\r\nk=\x80 \xE4\r\n") << b("M\xFCller") << b("k") << b("\x80 \xE4");

        // Missing
        QTest::newRow("missing section") << b("[s]\r\nk=v\r\n") << b("t") << b("k") << dflt;
        QTest::newRow("missing key") << b("[s]\r\nk=v\r\n") << b("s") << b("j") << dflt;
        QTest::newRow("empty file") << b("") << b("s") << b("k") << dflt;
    }

    void readString()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);

        QCOMPARE(IniDocument(file).readString(section, key, "<default>"), expected);
    }

    // A default is treated unlike a stored value: only spaces at its end go. Leading blanks, a tab
    // at the end and outer quotes stay, whereas a value from the file would lose all of them.
    void defaultLosesTrailingSpacesOnly()
    {
        // An empty document has no sections, so each of these reads falls through to its default.
        const IniDocument document;
        QCOMPARE(document.readString("s", "k", "  a b  "), QByteArray("  a b"));
        QCOMPARE(document.readString("s", "k", "a\t"), QByteArray("a\t"));
        QCOMPARE(document.readString("s", "k", "\"a\""), QByteArray("\"a\""));
    }

    void valueBuffer_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("expected");

        // One byte of the buffer is for the closing NUL, which leaves kValueBufferSize - 1
        // characters. The data follows the constant, but the numbers in the row names are plain
        // text and have to be changed by hand with it.
        const QByteArray fits(IniProfile::kValueBufferSize - 1, 'x');
        QTest::newRow("2047 characters read whole") << fits << fits;
        QTest::newRow("2048 characters are cut to 2047") << fits + "y" << fits;
        QTest::newRow("much longer") << QByteArray(10000, 'x') << fits;
        // The stored text is 2049 characters with its quotes. Cutting first would leave the
        // opening quote and 2046 x with no closing quote to pair it, so the order of the two steps
        // shows in the result.
        QTest::newRow("quotes come off before the cut") << "\"" + fits + "\"" << fits;
    }

    // The default is checked against its own computed cut and not against expected, because the
    // quoted row differs: a default keeps its quote and comes back as one quote and 2046 x. The
    // qMin is there because first() must not be asked for more bytes than there are.
    void valueBuffer()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, expected);

        const IniDocument document("[s]\r\nk=" + stored + "\r\n");
        QCOMPARE(document.readString("s", "k", ""), expected);
        // A default goes through the same buffer, quotes and all.
        QCOMPARE(document.readString("s", "missing", stored),
                 stored.first(qMin(stored.size(), qsizetype(IniProfile::kValueBufferSize - 1))));
    }

    void sectionNamesInFileOrder()
    {
        // Covers what a list of sections holds: both b and B although they match each other, the
        // empty name, the header with text behind it and the one without a closing bracket. The
        // commented [c] is left out.
        const IniDocument document(b("x=0\r\n[b]\r\n[a] tail\r\n;[c]\r\n[B]\r\n[]\r\n  [ d \r\n"));
        // The parentheses around Names{...} are needed: QCOMPARE is a macro, and the commas inside
        // the braces would otherwise split its arguments.
        QCOMPARE(document.sectionNames(), (Names{"b", "a", "B", "", "d"}));
        QVERIFY(IniDocument().sectionNames().isEmpty());
    }

    void keyNames_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<Names>("expected");

        // The list keeps b and B although readString() can only reach the first of them. A caller
        // that walks the list and reads each key gets the value 1 for both.
        QTest::newRow("order, duplicates, empty name")
            << b("[s]\r\nb=1\r\n a =2\r\nB=3\r\n=4\r\n") << b("S") << Names{"b", "a", "B", ""};
        QTest::newRow("comments and lines without = are not keys")
            << b("[s]\r\n;c=1\r\nplain\r\n#h=2\r\nk=3\r\n") << b("s") << Names{"#h", "k"};
        QTest::newRow("the section ends at the next header")
            << b("[s]\r\na=1\r\n[t]\r\nb=2\r\n") << b("s") << Names{"a"};
        QTest::newRow("only the first of duplicate sections")
            << b("[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n") << b("s") << Names{"a"};
        // A missing section and one without keys both give an empty list, so keyNames() cannot
        // tell them apart.
        QTest::newRow("missing section") << b("[s]\r\na=1\r\n") << b("t") << Names{};
        QTest::newRow("section without keys") << b("[s]\r\n[t]\r\na=1\r\n") << b("s") << Names{};
    }

    void keyNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, section);
        QFETCH(Names, expected);

        QCOMPARE(IniDocument(file).keyNames(section), expected);
    }

    // Names "ab" and "cd" make a list of L = 6 bytes plus one closing NUL.
    void listBuffer_data()
    {
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<Names>("expected");

        // The bytes are a b NUL c d NUL and a closing NUL, so L + 1 = 7. With n = 8 this is below
        // n and nothing is cut. From n = 7 down, the first n - 2 bytes are kept and split into
        // names at the NULs.
        QTest::newRow("L + 1 < n: whole") << 8 << Names{"ab", "cd"};
        QTest::newRow("exactly fits: cut to n - 2, last name still whole") << 7 << Names{"ab", "cd"};
        // n - 2 = 4 bytes are left: a b NUL c. The last name is handed out shortened and not
        // dropped, so a name from a full list need not exist in the file.
        QTest::newRow("one short: last name cut") << 6 << Names{"ab", "c"};
        // n - 2 = 3 bytes are left: a b NUL. The NUL ends "ab" and starts no further name. With n
        // = 4 the two bytes a b give the same list.
        QTest::newRow("cut right after a NUL: no empty name") << 5 << Names{"ab"};
        QTest::newRow("cut inside the NUL") << 4 << Names{"ab"};
        QTest::newRow("cut inside the first name") << 3 << Names{"a"};
        QTest::newRow("no room") << 2 << Names{};
    }

    void listBuffer()
    {
        QFETCH(int, bufferSize);
        QFETCH(Names, expected);

        // Sections and keys carry the same two names, so one expected list serves sectionNames(),
        // keyNames() and cutToListBuffer() itself, and all three have to cut alike.
        const IniDocument document("[ab]\r\nab=1\r\n[cd]\r\ncd=1\r\n");
        QCOMPARE(document.sectionNames(bufferSize), expected);
        QCOMPARE(ini::cutToListBuffer({"ab", "cd"}, bufferSize), expected);
        QCOMPARE(IniDocument("[s]\r\nab=1\r\ncd=2\r\n").keyNames("s", bufferSize), expected);
    }

    // The same boundaries with the buffer size the service uses.
    void listBufferAtFullSize_data()
    {
        QTest::addColumn<int>("listSize"); // L: sum of (length + 1)
        QTest::addColumn<int>("lastNameKept");

        const int n = IniProfile::kListBufferSize;
        // When L + 1 reaches n, n - 2 bytes remain. For L = n - 1 that is L - 1, which costs only
        // the last NUL. For L = n it is L - 2, and the last name drops from 9 to 8 characters. For
        // L = n + 1 it drops to 7.
        QTest::newRow("L + 1 = n - 1: whole") << n - 2 << 9;
        QTest::newRow("L + 1 = n: exactly fits, whole") << n - 1 << 9;
        QTest::newRow("L + 1 = n + 1: last name loses one") << n << 8;
        QTest::newRow("L + 1 = n + 2: last name loses two") << n + 1 << 7;
    }

    void listBufferAtFullSize()
    {
        QFETCH(int, listSize);
        QFETCH(int, lastNameKept);

        // Names of 9 characters (10 with their NUL) and one first name that
        // makes the total come out at listSize.
        const int names = listSize / 10;
        // The other names take (names - 1) * 10 bytes, and the first fills the rest less its own
        // NUL, which makes it 9 to 18 characters long. For listSize 47 there are 4 names and the
        // first has 16 characters: 17 + 3 * 10 = 47.
        const int firstLength = listSize - names * 10 + 9;
        QByteArray file;
        Names all;
        for (int i = 0; i < names; ++i) {
            // Counting from 100000000 gives names of exactly nine digits that are all different.
            // The first name consists of letters and so cannot equal one of them.
            const QByteArray name = i == 0 ? QByteArray(firstLength, 'f') : QByteArray::number(100000000 + i);
            file += "[" + name + "]\r\n";
            all.append(name);
        }

        Names expected = all;
        // Only the last name is touched by the cut, and it is one of the nine-digit names, so
        // lastNameKept is its remaining length. All names before it must come back whole.
        expected.last().truncate(lastNameKept);
        QCOMPARE(IniDocument(file).sectionNames(), expected);
    }

    void writeString_data()
    {
        // before and after are complete files, so a row also pins down every byte that a write has
        // to leave alone.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("after");

        // Existing keys
        QTest::newRow("value replaced, key keeps its spelling")
            << b("[Sec]\r\nKey=old\r\nz=1\r\n") << b("sEC") << b("KEY") << b("new")
            << b("[Sec]\r\nKey=new\r\nz=1\r\n");
        // Everything up to and including the = stays, with the indent and the blank before it.
        // Everything behind it up to the line break is replaced, and that includes text that looks
        // like a comment.
        QTest::newRow("only what follows = changes") << b("[s]\r\n  Key = old ; x \r\nz=1") << b("s")
                                                     << b("key") << b("new") << b("[s]\r\n  Key =new\r\nz=1");
        QTest::newRow("first of duplicate keys")
            << b("[s]\r\nk=1\r\nk=2\r\n") << b("s") << b("k") << b("3") << b("[s]\r\nk=3\r\nk=2\r\n");
        QTest::newRow("first of duplicate sections") << b("[s]\r\nk=1\r\n[s]\r\nk=2\r\n") << b("s") << b("k")
                                                     << b("3") << b("[s]\r\nk=3\r\n[s]\r\nk=2\r\n");
        // The replaced line is the last one and has no break. Replacing a value adds none, unlike
        // inserting a new key.
        QTest::newRow("line breaks of the file stay")
            << b("[s]\nk=1\nj=2\rx=\"q\"") << b("s") << b("x") << b("new") << b("[s]\nk=1\nj=2\rx=new");
        QTest::newRow("empty value") << b("[s]\r\nk=1\r\n") << b("s") << b("k") << b("")
                                     << b("[s]\r\nk=\r\n");
        // Nothing is trimmed, quoted or escaped on writing. The blanks and the NUL go into the
        // file as given, and it is reading that strips blanks and outer quotes.
        QTest::newRow("value verbatim") << b("[s]\r\nk=1\r\n") << b("s") << b("k") << b(" \"v\" ; \x80\0 ")
                                        << b("[s]\r\nk= \"v\" ; \x80\0 \r\n");

        // New keys
        QTest::newRow("new key after the last key, before trailing comments")
            << b("[s]\r\na=1\r\n;c\r\n\r\n[t]\r\n") << b("s") << b("b") << b("2")
            << b("[s]\r\na=1\r\nb=2\r\n;c\r\n\r\n[t]\r\n");
        QTest::newRow("new key before a line without =") << b("[s]\r\na=1\r\nplain\r\n") << b("s") << b("b")
                                                         << b("2") << b("[s]\r\na=1\r\nb=2\r\nplain\r\n");
        // The new line goes behind the last line that counts as a key. That is #x=1 here, because
        // # starts no comment, so b=2 lands between it and the real comment.
        QTest::newRow("a # line with = is a key line")
            << b("[s]\r\na=1\r\n#x=1\r\n;c\r\n") << b("s") << b("b") << b("2")
            << b("[s]\r\na=1\r\n#x=1\r\nb=2\r\n;c\r\n");
        // With no key to follow, the header line is the anchor, and the comment moves down below
        // the new key.
        QTest::newRow("section without keys: after the header")
            << b("[s]\r\n;c\r\n[t]") << b("s") << b("b") << b("2") << b("[s]\r\nb=2\r\n;c\r\n[t]");
        // The line in front has no break, so CR LF is put there first. Without it the result would
        // be a=1b=2, one key with a wrong value.
        QTest::newRow("last key line without a break")
            << b("[s]\r\na=1") << b("s") << b("b") << b("2") << b("[s]\r\na=1\r\nb=2\r\n");
        QTest::newRow("header without a break")
            << b("[s]") << b("s") << b("b") << b("2") << b("[s]\r\nb=2\r\n");
        // An inserted line always ends in CR LF, whatever the file uses elsewhere, so a file may
        // have mixed line ends after a write. Existing breaks are not converted.
        QTest::newRow("new key in an LF file gets CR LF")
            << b("[s]\na=1\n[t]\n") << b("s") << b("b") << b("2") << b("[s]\na=1\nb=2\r\n[t]\n");
        QTest::newRow("keys before the first section do not count")
            << b("k=0\r\n[s]\r\n") << b("s") << b("k") << b("1") << b("k=0\r\n[s]\r\nk=1\r\n");
        QTest::newRow("comment with the key's name does not count")
            << b("[s]\r\n;k=0\r\n") << b("s") << b("k") << b("1") << b("[s]\r\nk=1\r\n;k=0\r\n");
        // Such a key is written as Windows writes it, but its line is a
        // comment, so it never reads back and each write adds one more line.
        QTest::newRow("key starting with ; becomes a comment line")
            << b("[s]\r\na=1\r\n;k=0\r\n") << b("s") << b(" ;k") << b("1")
            << b("[s]\r\na=1\r\n;k=1\r\n;k=0\r\n");

        // New sections
        QTest::newRow("new section at the end, no blank line")
            << b("[s]\r\na=1\r\n") << b("t") << b("k") << b("v") << b("[s]\r\na=1\r\n[t]\r\nk=v\r\n");
        QTest::newRow("new section: CR LF first when the file lacks a final break")
            << b("[s]\r\na=1") << b("t") << b("k") << b("v") << b("[s]\r\na=1\r\n[t]\r\nk=v\r\n");
        // A lone CR counts as a final break, so no CR LF is put in front of the new header.
        QTest::newRow("new section after a final CR")
            << b("[s]\ra=1\r") << b("t") << b("k") << b("v") << b("[s]\ra=1\r[t]\r\nk=v\r\n");
        QTest::newRow("new section after trailing comments")
            << b("[s]\r\na=1\r\n;end\r\n") << b("t") << b("k") << b("v")
            << b("[s]\r\na=1\r\n;end\r\n[t]\r\nk=v\r\n");
        QTest::newRow("empty file") << b("") << b("t") << b("k") << b("v") << b("[t]\r\nk=v\r\n");
        QTest::newRow("names lose their blanks, the value keeps them")
            << b("") << b(" \tt ") << b(" k\t") << b(" v ") << b("[t]\r\nk= v \r\n");
        QTest::newRow("a header behind a BOM is not found")
            << b("\xEF\xBB\xBF[t]\r\n") << b("t") << b("k") << b("v")
            << b("\xEF\xBB\xBF[t]\r\n[t]\r\nk=v\r\n");
        QTest::newRow("case of other letters counts")
            << b("[\xC4]\r\n") << b("\xE4") << b("k") << b("v") << b("[\xC4]\r\n[\xE4]\r\nk=v\r\n");
    }

    void writeString()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, after);

        IniDocument document(before);
        // withString() has to return the new bytes and leave the document as it was, which is
        // checked before writeString() makes the same change in place.
        QCOMPARE(document.withString(section, key, value), after);
        QCOMPARE(document.bytes(), before);

        document.writeString(section, key, value);
        QCOMPARE(document.bytes(), after);
    }

    // Each new key becomes the last key of its section and the next one goes behind it: z, then c,
    // a and b, all ahead of ;end. The write to A finds a, so it changes 2 to 4 without moving or
    // respelling the key.
    void newKeysKeepCallOrder()
    {
        IniDocument document("[s]\r\nz=0\r\n;end\r\n[t]\r\n");
        document.writeString("s", "c", "1");
        document.writeString("s", "a", "2");
        document.writeString("s", "b", "3");
        document.writeString("s", "A", "4");
        QCOMPARE(document.bytes(), QByteArray("[s]\r\nz=0\r\nc=1\r\na=4\r\nb=3\r\n;end\r\n[t]\r\n"));
        QCOMPARE(document.keyNames("s"), (Names{"z", "c", "a", "b"}));
    }

    void writtenValuesReadBack_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("readBack");

        QTest::newRow("plain") << b("status.htm") << b("status.htm");
        QTest::newRow("markup") << b("<td>IP:</td><td>") << b("<td>IP:</td><td>");
        // The brackets do no harm because the line starts with the key. Only a [ at the start of a
        // line makes a header.
        QTest::newRow("telnet keys") << b("telnet:[pw][13]24[13]") << b("telnet:[pw][13]24[13]");
        QTest::newRow("= and ;") << b("a=b;c") << b("a=b;c");
        QTest::newRow("blanks are lost on reading") << b("  v  ") << b("v");
        QTest::newRow("outer quotes are lost on reading") << b("\"v\"") << b("v");
    }

    void writtenValuesReadBack()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, readBack);

        // The three writes take the three different ways into the file: replacing a value, adding
        // a key to a section, and adding a section. The default "-" equals none of the expected
        // values, so a key that was not found cannot pass.
        IniDocument document("[s]\r\nk=old\r\n");
        document.writeString("s", "k", value);
        document.writeString("s", "new", value);
        document.writeString("t", "k", value);
        QCOMPARE(document.readString("s", "k", "-"), readBack);
        QCOMPARE(document.readString("s", "new", "-"), readBack);
        QCOMPARE(document.readString("t", "k", "-"), readBack);
    }

    void eraseSection_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("header and keys go")
            << b("[a]\r\nx=1\r\n[b]\r\ny=2\r\nz=3\r\n[c]\r\n") << b("b") << b("[a]\r\nx=1\r\n[c]\r\n");
        // Only the header and the key lines are removed, and #h=1 is one of these. What stays has
        // lost its header and now stands under [a], the section before it.
        QTest::newRow("comments, blank and other lines stay")
            << b("[a]\r\n[b]\r\n;c=1\r\ny=2\r\n\r\nplain\r\n#h=1\r\n[c]") << b("B")
            << b("[a]\r\n;c=1\r\n\r\nplain\r\n[c]");
        // One call removes one section. The second [b], hidden until now, becomes the one that
        // lookups find.
        QTest::newRow("first of duplicate sections")
            << b("[b]\r\ny=1\r\n[b]\r\ny=2\r\n") << b("b") << b("[b]\r\ny=2\r\n");
        QTest::newRow("last section without a final break")
            << b("[a]\r\nx=1\r\n[b]\r\ny=2") << b(" b ") << b("[a]\r\nx=1\r\n");
        QTest::newRow("first section") << b(";top\n[a]\nx=1\n[b]\n") << b("a") << b(";top\n[b]\n");
        QTest::newRow("indented lines go whole") << b("  [a]  \r\n\tx = 1\r\n[b]") << b("a") << b("[b]");
    }

    void eraseSection()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, after);

        IniDocument document(before);
        // withoutSection() returns the shortened bytes and does not change the document, so
        // eraseSection() still finds the section on the next line.
        QCOMPARE(document.withoutSection(section), std::optional<QByteArray>(after));
        QVERIFY(document.eraseSection(section));
        QCOMPARE(document.bytes(), after);
    }

    void eraseMissingSectionChangesNothing()
    {
        const QByteArray before("[a]\r\nx=1\r\n");
        IniDocument document(before);
        // No value means that there was nothing to erase. Empty bytes could not say this, as they
        // are also what remains of a file that held only the erased section.
        QCOMPARE(document.withoutSection("b"), std::nullopt);
        QVERIFY(!document.eraseSection("a]"));
        QCOMPARE(document.bytes(), before);
    }

    // Several values of one section in one pass give the same bytes as
    // writing them one after another, whatever the file looks like.
    void writeStringsIsWriteStringInTurn_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("section");

        // Brand stands in both sections and the second one follows a comment and a blank line, so
        // a write that lands in the wrong section or on the wrong side of the comment changes the
        // bytes compared.
        const QByteArray catalogue = "[ZEK 4Port]\r\nBrand=ZEK\r\nStatusSite=status.htm\r\n; kept\r\n\r\n"
                                     "[Other]\r\nBrand=Other\r\nHint=x\r\n";
        QTest::newRow("new section at the end") << catalogue << b("Neu FW 1.2");
        QTest::newRow("existing first section") << catalogue << b("zek 4port");
        QTest::newRow("existing last section") << catalogue << b(" Other ");
        QTest::newRow("file without a last line break") << b("[a]\r\nx=1") << b("a");
        QTest::newRow("new section after a file without a last line break") << b("[a]\r\nx=1") << b("b");
        QTest::newRow("header is the last line, no break") << b("[a]\r\nx=1\r\n[b]") << b("b");
        QTest::newRow("LF line ends") << b("[a]\nBrand=A\nHint=h\n[b]\nx=1\n") << b("a");
        QTest::newRow("CR line ends") << b("[a]\rBrand=A\r[b]\rx=1\r") << b("a");
        QTest::newRow("duplicate sections: the first") << b("[a]\r\nx=1\r\n[A]\r\nx=2\r\n") << b("a");
        QTest::newRow("empty file") << b("") << b("a");
        QTest::newRow("text before the first header") << b("; head\r\nx=0\r\n[a]\r\nx=1\r\n") << b("a");
        QTest::newRow("blanks around the header") << b("  [ a ]  \r\n Brand = A \r\n") << b("a");
    }

    void writeStringsIsWriteStringInTurn()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, section);
        // Existing keys (in another case), new keys, and one key twice.
        const QList<std::pair<QByteArray, QByteArray>> keysAndValues{{"brand", "ZEK"},
                                                                     {"Release", "c17.12.2026"},
                                                                     {"BeforeIP", "<td>WAN IP:</td><td>"},
                                                                     {"x", ""},
                                                                     {"AfterIP", "<"},
                                                                     {"NotOnlineCheck", "0.0.0.0"},
                                                                     {"Release", "u18.12.2026"},
                                                                     {" NewINI ", "True"}};

        // Each writeString() call works on the result of the one before. The first Release adds a
        // line and the second replaces its value, so one line with the last value remains.
        // writeStrings() has to reach the same result from the whole list.
        IniDocument inTurn(before);
        for (const auto &[key, value] : keysAndValues)
            inTurn.writeString(section, key, value);
        IniDocument onePass(before);
        onePass.writeStrings(section, keysAndValues);
        QCOMPARE(onePass.bytes(), inTurn.bytes());
        // The places of the sections are kept, not found again: every read
        // and a further write agree with the file parsed afresh.
        const IniDocument fresh(onePass.bytes());
        // fresh is parsed from the finished bytes. A section whose place was not moved along with
        // the inserted lines would still give correct bytes above, and would only show up in these
        // reads and in the further write.
        QCOMPARE(onePass.sectionNames(), fresh.sectionNames());
        for (const QByteArray &name : fresh.sectionNames()) {
            QCOMPARE(onePass.keyNames(name), fresh.keyNames(name));
            for (const QByteArray &key : fresh.keyNames(name))
                QCOMPARE(onePass.readString(name, key, "-"), fresh.readString(name, key, "-"));
        }
        // These names cover sections that exist in some rows and one, "new", that exists in none,
        // so the further write both edits and appends. withString() leaves the documents
        // unchanged, so every round starts from the same state.
        for (const QByteArray &other : {b("Other"), b("a"), b("b"), b("new")})
            QCOMPARE(onePass.withString(other, "Hint", "later"), fresh.withString(other, "Hint", "later"));
    }

    void unwritable_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<ini::Unwritable>("expected");

        using U = ini::Unwritable;
        QTest::newRow("ordinary") << b("s") << b("k") << b("v") << U::Nothing;
        // An opening bracket in a section name and a closing one in a key are accepted, since
        // neither ends the name it stands in.
        QTest::newRow("brackets and = in values are fine") << b("[s") << b("k]") << b("[x]=y") << U::Nothing;
        QTest::newRow("empty names and value") << b("") << b("") << b("") << U::Nothing;
        QTest::newRow("[ inside a key") << b("s") << b("a[b") << b("v") << U::Nothing;
        QTest::newRow("; inside a key") << b("s") << b("a;b") << b("v") << U::Nothing;
        // A header's name ends at ], so [a]b] would be read back as section a.
        QTest::newRow("section with ]") << b("a]b") << b("k") << b("v") << U::SectionName;
        QTest::newRow("section with CR") << b("a\rb") << b("k") << b("v") << U::SectionName;
        QTest::newRow("section with LF") << b("a\n") << b("k") << b("v") << U::SectionName;
        // A line splits at its first =, so the key a=b with value v would be read back as key a
        // with value b=v.
        QTest::newRow("key with =") << b("s") << b("a=b") << b("v") << U::KeyName;
        QTest::newRow("key with LF") << b("s") << b("a\nb") << b("v") << U::KeyName;
        QTest::newRow("key with CR") << b("s") << b("\ra") << b("v") << U::KeyName;
        // The line would be taken for a header. Blanks in front do not help, because names are
        // trimmed before writing and headers may be indented.
        QTest::newRow("key starting with [") << b("s") << b("[x") << b("v") << U::KeyName;
        QTest::newRow("key starting with [ after blanks") << b("s") << b(" \t[x") << b("v") << U::KeyName;
        // writeString() does write such a key, as its own table shows, but as a comment line that
        // never reads back. It is unwritablePart() that reports it.
        QTest::newRow("key starting with ;") << b("s") << b(";x") << b("v") << U::KeyName;
        QTest::newRow("key starting with ; after blanks") << b("s") << b(" ;x") << b("v") << U::KeyName;
        // A break would end the line early and leave the rest to be parsed as a line of its own. A
        // break at the very end of the value counts as well.
        QTest::newRow("value with CR") << b("s") << b("k") << b("a\rb") << U::Value;
        QTest::newRow("value with LF") << b("s") << b("k") << b("a\n") << U::Value;
    }

    void unwritable()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(ini::Unwritable, expected);

        // Each row breaks at most one rule, so the table does not settle which part is named when
        // several are bad.
        QCOMPARE(ini::unwritablePart(section, key, value), expected);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code that moc generates for it has to
// be included here, after the class, under this file's own name.
KORVELIN_TEST_MAIN(IniDocumentTest)
#include "tst_ini_document.moc"
