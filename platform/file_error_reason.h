#pragma once

#include <QString>

namespace korvelin {

// Why a file could not be read or written, in words of our own for both
// languages: the system's own texts are English only, and a bare "No such
// file or directory" says nothing to a user whose disk is full. The caller
// picks the language (the platform's own error texts are German).
struct FileErrorReason {
    QString english;
    QString german;
};

FileErrorReason fileErrorReason(int errnum);

} // namespace korvelin
