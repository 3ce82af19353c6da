#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace korvelin {

// The four 16-bit numbers of an executable's file version (major, minor,
// release, build). On Windows they come from the version resource; this
// build embeds them at compile time, so any executable of ours carries them.
using FileVersion = std::array<std::uint16_t, 4>;

std::optional<FileVersion> fileVersionOf(const QString &executablePath);

} // namespace korvelin
