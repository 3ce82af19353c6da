#pragma once

#include <QByteArrayView>
#include <QString>

// Reading one value of the key's store (QSettings' INI file) from its text,
// for the plain values this tool and the monitor write, without QSettings.
// A watching monitor reads the key on every poll; QSettings' reader, its
// locale and its file engine would be mapped into the process only for that.
// Whatever this cannot tell for certain is left to QSettings.
namespace korvelin::key_store {

struct ValueRead {
    enum class Outcome {
        Missing,        // no top-level line names the value
        Plain,          // `text` is what QSettings reads
        NeedsFullReader // escapes, lists, typed values and the like
    };
    Outcome outcome = Outcome::Missing;
    QString text;
};

// The value `name` (a plain name: ASCII letters, digits, "_") of the key
// itself, i.e. before any section or in [General], as QSettings reads it:
// the last line that names it, blanks around it dropped, one pair of double
// quotes taken off. Only printable ASCII is read here.
ValueRead readPlainValue(QByteArrayView text, QByteArrayView name);

} // namespace korvelin::key_store
