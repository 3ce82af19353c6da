#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace korvelin {

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButton { Ok, Cancel, Abort, Yes, No };

// Every message box, question, warning and input box of the program goes
// through this interface. The program uses the widget implementation; tests
// install a scripted one that answers from a list and records what it was
// asked. Texts are exactly the program's own ("\r" for a line break); the
// widget implementation turns them into what a widget shows.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message box without owner window. Returns the button pressed;
    // closing the box counts as the last button of the list.
    virtual DialogButton messageBox(const QString &title, const QString &text,
                                    DialogIcon icon,
                                    const QList<DialogButton> &buttons) = 0;

    // A modal input box with OK and Cancel; nullopt for Cancel or close.
    virtual std::optional<QString> inputBox(const QString &title,
                                            const QString &prompt,
                                            const QString &initial,
                                            int maxLength) = 0;
};

// The dialogs in use: the ones installed last, else dialogs without windows
// that write each box to standard error and answer as its close box would
// (a process without windows has no one to ask).
Dialogs &dialogs();

// Makes these the dialogs in use for the rest of the process. The program
// installs the widget dialogs once QApplication exists.
void installDialogs(Dialogs &implementation);

// Replaces the dialogs for the lifetime of the guard (tests).
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs &replacement);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs &) = delete;
    ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
    Dialogs *m_previous;
};

// The dialog kinds of the conventions. Their titles and button captions are
// the dialog layer's own, German in both languages.
namespace dialog {

// Notice: information icon, one OK button, title and text chosen by caller.
void notice(const QString &title, const QString &text);
// Confirmation with Yes and No; true only for Yes.
bool confirm(const QString &text);
// Warning with OK and Abort; true only for OK.
bool warnOkAbort(const QString &text);
// Error box titled "Fehler" with the given buttons.
DialogButton error(const QString &text,
                   const QList<DialogButton> &buttons = {DialogButton::Ok});
// Plain box (no icon) with OK and the given title.
void plain(const QString &title, const QString &text);

} // namespace dialog

// At most a screenful of a text that comes from outside (a server's answer,
// a peer's reason text): the first kScreenLines lines, a line longer than
// kScreenColumns characters broken into several, and "..." where it was cut.
// A box sized to a text of megabytes would take minutes to lay out and more
// than the screen to show.
QString screenful(const QString &text);
inline constexpr int kScreenLines = 20;
inline constexpr int kScreenColumns = 100;

// Caption of a dialog-layer button ("OK", "&Abbrechen", "&Ja", ...).
QString dialogButtonCaption(DialogButton button);
// Title of a dialog kind ("Fehler", "Warnung", "Information", "Bestätigung").
QString dialogTitle(DialogIcon icon);

} // namespace korvelin
