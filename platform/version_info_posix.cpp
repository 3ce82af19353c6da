#include "platform/version_info.h"

#include "platform/build_version.h"

namespace korvelin {

std::optional<FileVersion> fileVersionOf(const QString &)
{
    // An ELF file carries no version resource: the numbers are compiled in.
    return FileVersion{KORVELIN_VERSION_MAJOR, KORVELIN_VERSION_MINOR, KORVELIN_VERSION_PATCH,
                       KORVELIN_VERSION_TWEAK};
}

} // namespace korvelin
