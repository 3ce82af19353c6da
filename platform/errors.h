#pragma once

#include <QString>
#include <exception>
#include <string>

namespace korvelin {

// A failure raised by the platform layer (registry, INI profile, files,
// HTTP). It ends the handler it arises in; the top of the handler shows it in
// the default error box. Its text is shown as is, so it is German platform
// text or a peer's own words, never a translated pair.
class PlatformError : public std::exception {
public:
    explicit PlatformError(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The text of the default error box: the message with "." appended when its
// last character sorts after "." (a letter, a digit, ...), so "...Router"
// becomes "...Router." and "(Error #111)" stays as it is.
QString errorBoxText(const QString &message);

// Shows the default error box for an error: title "Korvelin", error icon,
// one OK button. Goes through the dialogs interface so tests can see it.
void showErrorBox(const QString &message);

// Runs a handler body and shows any PlatformError in the default error box,
// the way the application's message loop does for an unhandled error.
template <typename Body> void runHandler(Body &&body)
{
    try {
        body();
    } catch (const PlatformError &error) {
        showErrorBox(error.message());
    }
}

} // namespace korvelin
