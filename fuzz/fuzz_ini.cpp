// The INI service on bytes: the input is a file, the separator and a list of
// operations (without a separator, the file alone). The file is parsed and
// compared with a plain model; then the operations, writes of values and
// removals of sections, run on a copy. After each one:
// - the new bytes are exactly what the rules give: a write into an existing
//   key changes only the bytes after that line's "=", a new key adds one
//   line after the section's last key line, a new section adds lines at the
//   end, a removal takes whole lines away (the header and the key lines,
//   never a comment line) and keeps every other byte;
// - every entry the operation did not touch reads as before, and every
//   value written reads back (as a read returns it: without blanks around
//   it, without outer quotes, cut to 2047 characters);
// - section and key listings, also through small buffers, match the model.

#include "fuzz_support.h"
#include "ini_model.h"

#include "platform/ini_document.h"
#include "platform/ini_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>

using korvelin::IniDocument;
using korvelin::fuzz::printable;
namespace model = korvelin::fuzz::ini_model;
namespace ini = korvelin::ini;

namespace {

constexpr int kValueBuffer = 2048;
constexpr int kMaxOperations = 12;

// Names that sit on the edges of the rules.
const QByteArray kOddNames[] = {
    "",     " ",    "\t",  "a b",   "#h",     ";c",     " ;c",
    "[x",   "x]",   "k=v", "\"q\"", "NewINI", "newini", QByteArray("\0", 1),
    "\xE4", "\xC4", "[]",  "=",
};

// Values that sit on the edges of the read rule.
const QByteArray kOddValues[] = {
    "",
    " ",
    "  v  ",
    "\t",
    "\"v\"",
    "'v'",
    "\"",
    "\"v'",
    "\" v \"",
    "''",
    "a=b;c",
    "[x]",
    QByteArray("a\0b", 3),
    " \"v\" ",
};

QByteArray fromProvider(FuzzedDataProvider &input, size_t maxLength)
{
    const std::string text = input.ConsumeRandomLengthString(maxLength);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Another spelling of the same name: other case of A-Z, blanks around it.
QByteArray respelled(FuzzedDataProvider &input, QByteArray name)
{
    if (input.ConsumeBool()) {
        for (char &c : name) {
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
    }
    if (input.ConsumeBool())
        name = " \t" + name + "\t ";
    return name;
}

QByteArray pickName(FuzzedDataProvider &input, const QList<QByteArray> &existing)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return fromProvider(input, 12);
    case 1: return input.PickValueInArray(kOddNames);
    default:
        if (existing.isEmpty())
            return fromProvider(input, 12);
        return respelled(input, existing.at(input.ConsumeIntegralInRange<qsizetype>(0, existing.size() - 1)));
    }
}

QByteArray pickValue(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0: return input.PickValueInArray(kOddValues);
    case 1: {
        // Around the 2047 characters that one read returns.
        QByteArray value = fromProvider(input, 8);
        const qsizetype length = input.ConsumeIntegralInRange<qsizetype>(2040, 2056);
        return value + QByteArray(qMax<qsizetype>(length - 2 * value.size(), 0), 'x') + value;
    }
    default: return fromProvider(input, 40);
    }
}

QByteArray shown(const QList<QByteArray> &names)
{
    QByteArray text = "[";
    for (const QByteArray &name : names)
        text += " \"" + printable(name, 60) + '"';
    return text + " ]";
}

QByteArray cut(const QByteArray &value, int bufferSize)
{
    return bufferSize < 1 ? QByteArray() : value.left(bufferSize - 1);
}

// The document against the model: listings (also through a buffer of the
// given size), and reads of up to maxReads entries; of every section, or
// only of the one of that name.
template <typename Context>
void checkParse(const IniDocument &document, const model::Document &expected, int listBuffer, int valueBuffer,
                int maxReads, const Context &context, std::optional<QByteArray> onlySection = std::nullopt)
{
    const QList<QByteArray> sections = expected.sectionNames();
    FUZZ_CHECK(document.sectionNames(1 << 30) == sections,
               context() + "\nsections: " + shown(document.sectionNames(1 << 30))
                   + "\nmodel: " + shown(sections));
    FUZZ_CHECK(document.sectionNames(listBuffer) == model::throughListBuffer(sections, listBuffer),
               context() + "\nsection list through a buffer of " + QByteArray::number(listBuffer));

    const QMap<QByteArray, QMap<QByteArray, QByteArray>> entries = expected.readable();
    int reads = 0;
    QList<QByteArray> seen;
    for (const QByteArray &section : sections) {
        if (seen.contains(model::folded(section))
            || (onlySection && !model::sameName(section, model::trimBlanks(*onlySection))))
            continue;
        seen.append(model::folded(section));
        FUZZ_CHECK(document.hasSection(section), context() + "\nsection \"" + printable(section) + '"');
        const QList<QByteArray> keys = expected.keyNames(section);
        FUZZ_CHECK(document.keyNames(section, 1 << 30) == keys,
                   context() + "\nkeys of \"" + printable(section)
                       + "\": " + shown(document.keyNames(section, 1 << 30)) + "\nmodel: " + shown(keys));
        FUZZ_CHECK(document.keyNames(section, listBuffer) == model::throughListBuffer(keys, listBuffer),
                   context() + "\nkey list through a buffer of " + QByteArray::number(listBuffer));
        for (const QByteArray &key : keys) {
            if (++reads > maxReads)
                return;
            const QByteArray value =
                cut(entries.value(model::folded(section)).value(model::folded(key)), valueBuffer);
            const QByteArray actual = document.readString(section, key, "-", valueBuffer);
            FUZZ_CHECK(actual == value,
                       context() + "\nread [" + printable(section) + "] \"" + printable(key) + "\": \""
                           + printable(actual) + "\"\nmodel: \"" + printable(value) + '"');
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const korvelin::fuzz::Parts parts = korvelin::fuzz::splitInput(data, size);
    FuzzedDataProvider input(reinterpret_cast<const std::uint8_t *>(parts.second.constData()),
                             size_t(parts.second.size()));

    IniDocument document(parts.first);
    FUZZ_CHECK(document.bytes() == parts.first, "parsing changed the bytes");
    checkParse(document, model::Document(parts.first), input.ConsumeIntegralInRange(0, 64),
               input.PickValueInArray({0, 1, 2, 5, kValueBuffer}), 400,
               [&]() -> QByteArray { return "file: \"" + printable(parts.first) + '"'; });
    // A default loses trailing spaces only.
    FUZZ_CHECK(document.readString("\n", "\n", " d \t ") == " d \t", "default");

    // Written values that must read back: section -> key -> value as read.
    QMap<QByteArray, QMap<QByteArray, QByteArray>> written;

    for (int step = 0; step < kMaxOperations && input.remaining_bytes() > 0; ++step) {
        const model::Document before(document.bytes());
        const QList<QByteArray> sections = before.sectionNames();
        const QByteArray section = pickName(input, sections);
        const bool remove = input.ConsumeIntegralInRange(0, 4) == 0;
        QByteArray key;
        QByteArray value;
        if (!remove) {
            key = pickName(input, before.keyNames(section));
            value = pickValue(input);
            if (ini::unwritablePart(section, key, value) != ini::Unwritable::Nothing)
                continue;
        }

        // Built only when a check fails.
        const auto context = [&]() -> QByteArray {
            QByteArray text = "file: \"" + printable(before.bytes()) + "\"\n";
            if (remove)
                return text + "remove [" + printable(section) + "]";
            return text + "write [" + printable(section) + "] \"" + printable(key) + "\" = \""
                + printable(value) + '"';
        };

        const QByteArray sectionKey = model::folded(model::trimBlanks(section));
        const QByteArray keyKey = model::folded(model::trimBlanks(key));
        QMap<QByteArray, QMap<QByteArray, QByteArray>> expectedEntries = before.readable();
        QByteArray expected;
        if (remove) {
            const QList<qsizetype> removed = before.removedBy(section);
            expected = removed.isEmpty() ? before.bytes() : before.without(removed);
            for (qsizetype i : removed) {
                FUZZ_CHECK(before.lines().at(i).kind != model::Line::Comment, context());
            }
            const std::optional<QByteArray> without = document.withoutSection(section);
            FUZZ_CHECK(without.has_value() == !removed.isEmpty(), context());
            FUZZ_CHECK(document.eraseSection(section) == !removed.isEmpty(), context());
            FUZZ_CHECK(!without || *without == document.bytes(), context());
            written.remove(sectionKey);
            expectedEntries.remove(sectionKey);
        } else {
            expected = before.written(section, key, value);
            const QByteArray viaCopy = document.withString(section, key, value);
            document.writeString(section, key, value);
            FUZZ_CHECK(viaCopy == document.bytes(), context());
            // A key name that begins with ";" makes a comment line, as it
            // does on Windows: written, but never read (see README.md).
            QMap<QByteArray, QByteArray> &expectedKeys = expectedEntries[sectionKey];
            if (!keyKey.startsWith(';')) {
                written[sectionKey][keyKey] = model::readForm(value);
                expectedKeys[keyKey] = model::readForm(value);
            }
        }
        FUZZ_CHECK(document.bytes() == expected,
                   context() + "\nresult: \"" + printable(document.bytes()) + "\"\nmodel:  \""
                       + printable(expected) + '"');

        // What the operation did not touch reads as before. After a removal
        // a later section of the same name comes to light, so the removed
        // name is left out of the comparison.
        const model::Document after(document.bytes());
        QMap<QByteArray, QMap<QByteArray, QByteArray>> entries = after.readable();
        if (remove)
            entries.remove(sectionKey);
        FUZZ_CHECK(entries == expectedEntries,
                   context() + "\nentries changed: \"" + printable(document.bytes()) + '"');

        for (auto s = written.cbegin(); s != written.cend(); ++s) {
            for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
                const QByteArray actual = document.readString(s.key(), k.key(), "-");
                FUZZ_CHECK(actual == cut(k.value(), kValueBuffer),
                           context() + "\nwritten [" + printable(s.key()) + "] \"" + printable(k.key())
                               + "\" reads \"" + printable(actual) + "\" instead of \"" + printable(k.value())
                               + "\"\nfile: \"" + printable(document.bytes()) + '"');
            }
        }

        // The new bytes as a whole are just another file: the touched
        // section is enough here.
        checkParse(document, after, input.ConsumeIntegralInRange(0, 64), kValueBuffer, 40, context, section);
    }
    return 0;
}
