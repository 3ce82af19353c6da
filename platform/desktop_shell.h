#pragma once

#include "platform/shell.h"

namespace korvelin {

// Opens documents and web addresses with the desktop's programs for them.
class DesktopShell : public Shell {
public:
    bool open(const QString &documentOrUrl) override;
};

} // namespace korvelin
