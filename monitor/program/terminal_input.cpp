#include "terminal_input.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace tgwatch {

namespace {

// The terminal's settings before the echo went off, for the signal handler.
struct termios g_saved;
volatile std::sig_atomic_t g_echoOff = 0;

void restoreEchoAndDie(int signal)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::optional<QString> readLine()
{
    QByteArray line;
    for (;;) {
        const int c = std::fgetc(stdin);
        if (c == EOF) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        if (c == '\n')
            break;
        line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

void showPrompt(const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

std::optional<QString> askLine(const QString &prompt)
{
    showPrompt(prompt);
    return readLine();
}

std::optional<QString> askSecret(const QString &prompt)
{
    struct termios settings;
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &settings) != 0)
        return askLine(prompt);
    g_saved = settings;
    settings.c_lflag &= ~tcflag_t(ECHO);
    // Echo of the line end only, so the next prompt starts on a new line.
    settings.c_lflag |= ECHONL;
    auto previousInt = std::signal(SIGINT, restoreEchoAndDie);
    auto previousTerm = std::signal(SIGTERM, restoreEchoAndDie);
    auto previousHup = std::signal(SIGHUP, restoreEchoAndDie);
    g_echoOff = 1;
    // Off before the prompt shows: nothing typed after it is echoed.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    showPrompt(prompt);
    const std::optional<QString> line = readLine();
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    g_echoOff = 0;
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    std::signal(SIGHUP, previousHup);
    if (!line) {
        // Ctrl+D: the user's line end never came.
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return line;
}

} // namespace tgwatch
