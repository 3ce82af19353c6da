#pragma once

#include <utility>

namespace korvelin {

// Gives a variable another value for the guard's lifetime and puts the old
// one back when the guard goes. The program's seams (the dialogs and the
// shell in use, the program directory, the monitor's running check, the
// country behind the language) are such variables; tests replace them, the
// program never does. Each seam names its guard, e.g.
//   class ScopedShell : public ScopedOverride<Shell *> { ... };
template <typename T> class ScopedOverride {
public:
    ScopedOverride(T &variable, T replacement)
        : m_variable(variable), m_previous(std::exchange(variable, std::move(replacement)))
    {
    }
    ~ScopedOverride() { m_variable = std::move(m_previous); }
    ScopedOverride(const ScopedOverride &) = delete;
    ScopedOverride &operator=(const ScopedOverride &) = delete;

private:
    T &m_variable;
    T m_previous;
};

} // namespace korvelin
