#pragma once

#include <QByteArray>
#include <QString>

namespace korvelin {

class IniDocument;

// What the main window shows about a catalogue entry.
struct EntryDetails {
    QString label;         // the detail label's text (release date with prefix)
    QString hint;          // the list's tooltip
    bool userMade = false; // made with the wizard: Send is offered
};

// "c11.01.2002" becomes the created prefix and "11.01.2002", "u..." the
// updated prefix and the rest; any other text stays as it is.
QString releaseLabel(const QByteArray &release);

// The details of the section named like the entry, from one read of the
// catalogue. A missing section or key reads as empty.
EntryDetails catalogueEntryDetails(const IniDocument &catalogue, const QString &caption);

} // namespace korvelin
