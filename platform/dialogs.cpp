/*
 * Routes each box through one process-wide pointer, g_current, which the helpers in namespace
 * dialog reach by way of dialogs(). While nothing is installed, the first use sets it to a
 * fallback that prints to standard error. The pointer owns nothing, so an installed implementation
 * must outlive its use. It has no lock either; calls are expected from one thread.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace korvelin {

namespace {

class StandardErrorDialogs : public Dialogs {
public:
    DialogButton messageBox(const QString &title, const QString &text, DialogIcon,
                            const QList<DialogButton> &buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title),
                     qUtf8Printable(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        // The last button stands for closing the box, so without windows a Yes/No question is
        // answered No and an OK/Abort warning Abort.
        return buttons.isEmpty() ? DialogButton::Ok : buttons.last();
    }

    std::optional<QString> inputBox(const QString &, const QString &, const QString &, int) override
    {
        return std::nullopt;
    }
};

Dialogs *g_current = nullptr;

} // namespace

Dialogs &dialogs()
{
    if (!g_current) {
        static StandardErrorDialogs standardError;
        g_current = &standardError;
    }
    return *g_current;
}

void installDialogs(Dialogs &implementation)
{
    g_current = &implementation;
}

// m_previous may be null when no dialogs were in use yet; restoring null lets dialogs() fall back
// again later. Nested guards must end in reverse order, and an installDialogs call made during a
// guard is undone when it ends.
ScopedDialogs::ScopedDialogs(Dialogs &replacement) : m_previous(g_current)
{
    g_current = &replacement;
}

ScopedDialogs::~ScopedDialogs()
{
    g_current = m_previous;
}

namespace {

bool onlyLineBreaksFrom(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            return false;
    }
    return true;
}

} // namespace

// Copies the text while counting lines and columns, and returns early at the cut. 250 characters
// without a break become lines of 100, 100 and 50, joined by "\r".
QString screenful(const QString &text)
{
    QString shown;
    int lines = 1;
    int column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool lineBreak = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        // CR LF is one line break; a pair of surrogates is one character.
        const bool continues = (c == QLatin1Char('\n') && i > 0 && text.at(i - 1) == QLatin1Char('\r'))
            || c.isLowSurrogate();
        // A continuing character is copied but not counted, and no cut is tested at it, so neither
        // a CR LF nor a surrogate pair is ever split.
        if (!continues) {
            // Wrapping waits for the 101st character: a line of exactly 100 followed by a break
            // gets no extra empty line.
            if (!lineBreak && column == kScreenColumns) {
                if (lines == kScreenLines)
                    return shown + QStringLiteral("...");
                shown += QLatin1Char('\r');
                ++lines;
                column = 0;
            } else if (lineBreak) {
                // Line breaks at the end of a full screen are dropped without "...", since no
                // words are lost.
                if (lines == kScreenLines)
                    return onlyLineBreaksFrom(text, i) ? shown : shown + QStringLiteral("...");
                ++lines;
                column = 0;
            }
            if (!lineBreak)
                ++column;
        }
        shown += c;
    }
    return shown;
}

QString dialogButtonCaption(DialogButton button)
{
    switch (button) {
    case DialogButton::Ok: return QStringLiteral("OK");
    case DialogButton::Cancel: return QStringLiteral("Abbrechen");
    case DialogButton::Abort: return QStringLiteral("&Abbrechen");
    case DialogButton::Yes: return QStringLiteral("&Ja");
    case DialogButton::No: return QStringLiteral("&Nein");
    }
    return {};
}

QString dialogTitle(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Error: return QStringLiteral("Fehler");
    case DialogIcon::Warning: return QStringLiteral("Warnung");
    case DialogIcon::Information: return QStringLiteral("Information");
    case DialogIcon::Question: return QStringLiteral("Bestätigung");
    case DialogIcon::None: break;
    }
    return {};
}

namespace dialog {

void notice(const QString &title, const QString &text)
{
    dialogs().messageBox(title, text, DialogIcon::Information, {DialogButton::Ok});
}

bool confirm(const QString &text)
{
    return dialogs().messageBox(dialogTitle(DialogIcon::Question), text,
                                DialogIcon::Question,
                                {DialogButton::Yes, DialogButton::No})
        == DialogButton::Yes;
}

bool warnOkAbort(const QString &text)
{
    return dialogs().messageBox(dialogTitle(DialogIcon::Warning), text,
                                DialogIcon::Warning,
                                {DialogButton::Ok, DialogButton::Abort})
        == DialogButton::Ok;
}

DialogButton error(const QString &text, const QList<DialogButton> &buttons)
{
    // The order of `buttons` matters: closing the box counts as the last one.
    return dialogs().messageBox(dialogTitle(DialogIcon::Error), text,
                                DialogIcon::Error, buttons);
}

void plain(const QString &title, const QString &text)
{
    dialogs().messageBox(title, text, DialogIcon::None, {DialogButton::Ok});
}

} // namespace dialog

} // namespace korvelin
