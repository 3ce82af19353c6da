#include "platform/ini_document.h"

#include "platform/ini_lines.h"
#include "platform/ini_text.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace korvelin {

namespace {

constexpr QByteArrayView kLineBreak("\r\n");

qsizetype skipBlanks(const char *text, qsizetype from, qsizetype to)
{
    while (from < to && ini::isBlank(text[from]))
        ++from;
    return from;
}

// bytes with [from, to) replaced by the parts, in one allocation.
QByteArray spliced(const QByteArray &bytes, qsizetype from, qsizetype to,
                   std::initializer_list<QByteArrayView> parts)
{
    qsizetype size = bytes.size() - (to - from);
    for (QByteArrayView part : parts)
        size += part.size();
    QByteArray result;
    result.reserve(size);
    result.append(QByteArrayView(bytes).first(from));
    for (QByteArrayView part : parts)
        result.append(part);
    result.append(QByteArrayView(bytes).sliced(to));
    return result;
}

} // namespace

IniDocument::IniDocument(QByteArray bytes) : m_bytes(std::move(bytes))
{
    parse();
}

void IniDocument::parse()
{
    const char *text = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    ini::forEachHeader(text, 0, size, [&](const ini::Line &line, QByteArrayView name) {
        if (!m_sections.empty())
            m_sections.back().bodyEnd = line.start;
        m_sections.push_back(
            Section{name.data() - text, name.size(), line.start, line.end, size, line.hasBreak()});
    });
}

QByteArrayView IniDocument::sectionName(const Section &section) const
{
    return QByteArrayView(m_bytes.constData() + section.nameStart, section.nameSize);
}

const IniDocument::Section *IniDocument::findSection(QByteArrayView trimmedName) const
{
    // Only the first section of a name counts; later ones are listed but
    // never searched.
    for (const Section &section : m_sections) {
        if (ini::sameName(sectionName(section), trimmedName))
            return &section;
    }
    return nullptr;
}

template <typename Visit> void IniDocument::forEachKeyLine(const Section &section, Visit &&visit) const
{
    const char *text = m_bytes.constData();
    ini::LineReader reader(m_bytes, section.bodyStart, section.bodyEnd);
    ini::Line line;
    while (reader.next(line)) {
        const qsizetype first = skipBlanks(text, line.start, line.contentEnd);
        // Empty lines and comments; a "[" line would have ended the section.
        if (first == line.contentEnd || text[first] == ';')
            continue;
        const void *equals = std::memchr(text + first, '=', size_t(line.contentEnd - first));
        if (!equals)
            continue;
        const qsizetype equalsAt = static_cast<const char *>(equals) - text;
        const KeyLine key{line.start,
                          line.end,
                          equalsAt + 1,
                          line.contentEnd,
                          ini::trimBlanks(QByteArrayView(text + first, equalsAt - first)),
                          line.hasBreak()};
        if (!visit(key))
            return;
    }
}

QList<QByteArray> IniDocument::sectionNames(int bufferSize) const
{
    QList<QByteArrayView> names;
    names.reserve(qsizetype(m_sections.size()));
    for (const Section &section : m_sections)
        names.append(sectionName(section));
    return ini::cutToListBuffer(names, bufferSize);
}

QList<QByteArray> IniDocument::keyNames(QByteArrayView section, int bufferSize) const
{
    const Section *found = findSection(ini::trimBlanks(section));
    if (!found)
        return {};
    QList<QByteArrayView> names;
    forEachKeyLine(*found, [&](const KeyLine &key) {
        names.append(key.name);
        return true;
    });
    return ini::cutToListBuffer(names, bufferSize);
}

QByteArray IniDocument::readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue,
                                   int bufferSize) const
{
    if (const Section *found = findSection(ini::trimBlanks(section))) {
        const QByteArrayView keyName = ini::trimBlanks(key);
        std::optional<QByteArrayView> value;
        forEachKeyLine(*found, [&](const KeyLine &line) {
            if (!ini::sameName(line.name, keyName))
                return true;
            value = QByteArrayView(m_bytes.constData() + line.valueStart, line.valueEnd - line.valueStart);
            return false;
        });
        if (value)
            return ini::cutToValueBuffer(ini::unquoted(ini::trimBlanks(*value)), bufferSize);
    }
    return ini::cutToValueBuffer(ini::trimTrailingSpaces(defaultValue), bufferSize);
}

bool IniDocument::hasSection(QByteArrayView section) const
{
    return findSection(ini::trimBlanks(section)) != nullptr;
}

QByteArray IniDocument::withString(QByteArrayView section, QByteArrayView key, QByteArrayView value) const
{
    const QByteArrayView sectionName = ini::trimBlanks(section);
    const QByteArrayView keyName = ini::trimBlanks(key);

    const Section *found = findSection(sectionName);
    if (!found) {
        // A new section goes to the end, on a line of its own.
        const bool needsBreak = !m_bytes.isEmpty() && !ini::isLineBreak(m_bytes.back());
        return spliced(m_bytes, m_bytes.size(), m_bytes.size(),
                       {needsBreak ? kLineBreak : QByteArrayView(), "[", sectionName, "]", kLineBreak,
                        keyName, "=", value, kLineBreak});
    }

    std::optional<KeyLine> match;
    // Without a match the key goes after the last key line (comments and
    // other lines after it stay below the new key), or after the header.
    qsizetype insertAt = found->bodyStart;
    bool insertNeedsBreak = !found->headerHasBreak;
    forEachKeyLine(*found, [&](const KeyLine &line) {
        if (ini::sameName(line.name, keyName)) {
            match = line;
            return false;
        }
        insertAt = line.end;
        insertNeedsBreak = !line.hasBreak;
        return true;
    });

    // The key keeps its spelling and everything up to its "="; only what
    // follows the "=" on that line is replaced.
    if (match)
        return spliced(m_bytes, match->valueStart, match->valueEnd, {value});
    return spliced(m_bytes, insertAt, insertAt,
                   {insertNeedsBreak ? kLineBreak : QByteArrayView(), keyName, "=", value, kLineBreak});
}

std::optional<QByteArray> IniDocument::withoutSection(QByteArrayView section) const
{
    const Section *found = findSection(ini::trimBlanks(section));
    if (!found)
        return std::nullopt;

    const QByteArrayView bytes(m_bytes);
    QByteArray result;
    result.reserve(m_bytes.size());
    result.append(bytes.first(found->headerStart));
    qsizetype keptFrom = found->bodyStart;
    forEachKeyLine(*found, [&](const KeyLine &line) {
        result.append(bytes.sliced(keptFrom, line.start - keptFrom));
        keptFrom = line.end;
        return true;
    });
    result.append(bytes.sliced(keptFrom));
    return result;
}

void IniDocument::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    *this = IniDocument(withString(section, key, value));
}

void IniDocument::writeStrings(QByteArrayView section,
                               const QList<std::pair<QByteArray, QByteArray>> &keysAndValues)
{
    if (keysAndValues.isEmpty())
        return;
    // The section from its header to the next one (or the end), or, for a
    // new one, the empty end of the file; a new section goes on a line of
    // its own, as withString() puts it.
    const Section *found = findSection(ini::trimBlanks(section));
    const qsizetype from = found ? found->headerStart : m_bytes.size();
    const qsizetype to = found ? found->bodyEnd : m_bytes.size();
    // Read through a const view: back() of a shared array would copy it.
    const bool needsBreak = !found && !m_bytes.isEmpty() && !ini::isLineBreak(std::as_const(m_bytes).back());
    IniDocument alone(m_bytes.mid(from, to - from));
    for (const auto &[key, value] : keysAndValues)
        alone.writeString(section, key, value);

    // The headers are known without parsing the file again: those before
    // the section stay, the section's own come from its edit, those after
    // it move by the change in size.
    const qsizetype at = from + (needsBreak ? kLineBreak.size() : 0);
    const qsizetype delta = at + alone.m_bytes.size() - to;
    std::vector<Section> sections;
    sections.reserve(m_sections.size() + 1);
    for (const Section &before : m_sections) {
        if (before.headerStart < from)
            sections.push_back(before);
    }
    if (!found && !sections.empty())
        sections.back().bodyEnd = at;
    const auto moved = [](Section moving, qsizetype by) {
        moving.nameStart += by;
        moving.headerStart += by;
        moving.bodyStart += by;
        moving.bodyEnd += by;
        return moving;
    };
    for (const Section &own : alone.m_sections)
        sections.push_back(moved(own, at));
    for (const Section &after : m_sections) {
        if (found && after.headerStart >= to)
            sections.push_back(moved(after, delta));
    }
    m_bytes = spliced(m_bytes, from, to,
                      {needsBreak ? kLineBreak : QByteArrayView(), QByteArrayView(alone.m_bytes)});
    m_sections = std::move(sections);
}

bool IniDocument::eraseSection(QByteArrayView section)
{
    std::optional<QByteArray> bytes = withoutSection(section);
    if (!bytes)
        return false;
    *this = IniDocument(std::move(*bytes));
    return true;
}

} // namespace korvelin
