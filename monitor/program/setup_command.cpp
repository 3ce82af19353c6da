/*
 * Asks for the settings one after another, checks them together and stores them in one go. Every
 * answer goes into one RouterAccessSettings object that runSetup() owns and the ask functions
 * change in place; nothing is written until checkRouterAccessSettings() finds no problem. When the
 * input ends, an ask function throws InputEnded, which leaves all loops at once and is caught in
 * runSetup() before the write, so the stored settings stay as they were.
 */
#include "setup_command.h"

#include "terminal_input.h"

#include "lang/lang.h"
#include "monitor/router_access_settings.h"
#include "monitor/terminal_line.h"
#include "platform/errors.h"

#include <cstdio>

using namespace korvelin;
using namespace korvelin::monitor;

namespace tgwatch {

namespace {

// An answer of this alone empties a field that has a value.
const QString kEmptyAnswer = QStringLiteral("-");

// Ended input (Ctrl+D, the end of a script): nothing is stored.
struct InputEnded {};

// Shows what Enter will keep: "Seconds between two polls" with "60" becomes "Seconds between two
// polls [60]: ", and with an empty current value the brackets are left out.
QString withDefault(const QString &question, const QString &current)
{
    return current.isEmpty() ? question + QStringLiteral(": ")
                             : question + QStringLiteral(" [") + current + QStringLiteral("]: ");
}

// Enter keeps the current value, "-" empties it.
QString askText(const QString &question, const QString &current)
{
    const std::optional<QString> answer = askLine(withDefault(question, current));
    if (!answer)
        throw InputEnded();
    // Trimmed for the two comparisons only, so "-" with blanks around it still empties the field.
    // Any other answer is returned as typed; the callers trim it.
    const QString text = answer->trimmed();
    if (text.isEmpty())
        return current;
    return text == kEmptyAnswer ? QString() : *answer;
}

// An address emptied with "-" is not refused here; checkRouterAccessSettings() judges it after the
// last question.
void askAddress(RouterAccessSettings &s)
{
    s.address =
        askText(LangText(QStringLiteral("Router address"), QStringLiteral("Adresse des Routers")), s.address)
            .trimmed();
}

void askUser(RouterAccessSettings &s)
{
    s.user =
        askText(LangText(QStringLiteral("User name (none: -)"), QStringLiteral("Benutzername (keiner: -)")),
                s.user)
            .trimmed();
}

// Does not go through askText(), which would print the current password in the brackets. The
// question tells only whether there is one.
void askPassword(RouterAccessSettings &s)
{
    const QString question = s.password.isEmpty()
        ? LangText(QStringLiteral("Password (none: Enter): "),
                   QStringLiteral("Passwort (keins: Eingabetaste): "))
        : LangText(QStringLiteral("Password (keep: Enter, none: -): "),
                   QStringLiteral("Passwort (behalten: Eingabetaste, keins: -): "));
    const std::optional<QString> answer = askSecret(question);
    if (!answer)
        throw InputEnded();
    // A password is taken as typed, blanks included.
    if (answer->isEmpty())
        return;
    // Compared untrimmed, unlike in askText(): "-" empties the password, but "-" followed by a
    // blank is a password of two characters.
    s.password = *answer == kEmptyAnswer ? QString() : *answer;
}

// Enter leaves the loop with the current value unexamined; the check in runSetup() still sees it.
// "-" has no special meaning here and goes to parseIntervalSeconds() like any other answer.
void askInterval(RouterAccessSettings &s)
{
    for (;;) {
        const std::optional<QString> answer =
            askLine(withDefault(LangText(QStringLiteral("Seconds between two polls"),
                                         QStringLiteral("Sekunden zwischen zwei Abfragen")),
                                QString::number(s.intervalSeconds)));
        if (!answer)
            throw InputEnded();
        if (answer->trimmed().isEmpty())
            return;
        if (const std::optional<int> seconds = parseIntervalSeconds(*answer)) {
            s.intervalSeconds = *seconds;
            return;
        }
        printLine(stderr, intervalProblemText());
    }
}

void askHook(RouterAccessSettings &s)
{
    s.hook = askText(LangText(QStringLiteral("Program to run on every change (none: -)"),
                              QStringLiteral("Programm, das bei jeder Änderung läuft (keins: -)")),
                     s.hook)
                 .trimmed();
}

void askNotify(RouterAccessSettings &s)
{
    // The letter for yes follows the language: in German "j" is accepted and "y" is asked again.
    // Answers are put in lower case first, so "J" counts as well, but a whole word does not.
    const QString yes = LangText(QStringLiteral("y"), QStringLiteral("j"));
    const QString no = QStringLiteral("n");
    for (;;) {
        const std::optional<QString> answer =
            askLine(withDefault(LangText(QStringLiteral("Desktop notifications (y/n)"),
                                         QStringLiteral("Desktop-Benachrichtigungen (j/n)")),
                                s.notify ? yes : no));
        if (!answer)
            throw InputEnded();
        const QString text = answer->trimmed().toLower();
        if (text.isEmpty())
            return;
        if (text == yes || text == no) {
            s.notify = text == yes;
            return;
        }
        printLine(stderr,
                  LangText(QStringLiteral("Please answer %1 or %2.").arg(yes, no),
                           QStringLiteral("Bitte antworten Sie mit %1 oder %2.").arg(yes, no)));
    }
}

// Lets runSetup() put a question by its field, both in the first round and when a check refuses
// that field. Notifications have no field here, so askNotify() is called on its own.
void ask(RouterAccessField field, RouterAccessSettings &s)
{
    switch (field) {
    case RouterAccessField::Address: askAddress(s); break;
    case RouterAccessField::User: askUser(s); break;
    case RouterAccessField::Password: askPassword(s); break;
    case RouterAccessField::Interval: askInterval(s); break;
    case RouterAccessField::Hook: askHook(s); break;
    }
}

QString summary(const RouterAccessSettings &s)
{
    // Stands for user and hook; the password has a "none" of its own because the German word
    // differs ("keins").
    const QString none = LangText(QStringLiteral("none"), QStringLiteral("keiner"));
    QString text = LangText(QStringLiteral("Router %1, user %2, password %3, a poll every %4 s, hook %5, "
                                           "notifications %6."),
                            QStringLiteral("Router %1, Benutzer %2, Passwort %3, eine Abfrage alle %4 s, "
                                           "Hook %5, Benachrichtigungen %6."));
    // Each arg() call fills the lowest numbers still open: the first %1 to %3, the second %4, the
    // last %5 and %6. A new placeholder must keep to that order in both languages. The password
    // appears only as set or none, since this text ends up on the terminal.
    return text
        .arg(s.address, s.user.isEmpty() ? none : s.user,
             s.password.isEmpty() ? LangText(QStringLiteral("none"), QStringLiteral("keins"))
                                  : LangText(QStringLiteral("set"), QStringLiteral("gesetzt")))
        .arg(s.intervalSeconds)
        .arg(s.hook.isEmpty() ? none : s.hook,
             s.notify ? LangText(QStringLiteral("on"), QStringLiteral("an"))
                      : LangText(QStringLiteral("off"), QStringLiteral("aus")));
}

} // namespace

int runSetup()
{
    // Keeps its default values when reading fails, and these are then offered as the current ones.
    RouterAccessSettings settings;
    try {
        settings = readRouterAccessSettings();
    } catch (const PlatformError &error) {
        // A "LanIP" the monitor cannot use either: start from nothing.
        printLine(stderr, QStringLiteral("tgwatch: ") + error.message());
    }

    printLine(stdout,
              LangText(QStringLiteral("How the Trellgate-Monitor reaches your router. Enter keeps the value "
                                      "in brackets, \"-\" empties it."),
                       QStringLiteral("Wie der Trellgate-Monitor Ihren Router erreicht. Die Eingabetaste "
                                      "behält den Wert in Klammern, \"-\" leert ihn.")));
    try {
        for (RouterAccessField field :
             {RouterAccessField::Address, RouterAccessField::User, RouterAccessField::Password,
              RouterAccessField::Interval, RouterAccessField::Hook})
            ask(field, settings);
        askNotify(settings);
        // What the rules refuse is asked again, with its reason.
        while (const std::optional<RouterAccessProblem> problem = checkRouterAccessSettings(settings)) {
            printLine(stderr, problem->message);
            // A user name without a password: either may be what to change.
            if (problem->field == RouterAccessField::Password && settings.password.isEmpty())
                ask(RouterAccessField::User, settings);
            // After each answer the loop checks all settings anew, so a conflict the new answer
            // brings is reported in turn, and Enter on a refused value brings the same question
            // back. With a user name but no password both are asked: "-" for the name and Enter
            // for the password leave both empty for the next check.
            ask(problem->field, settings);
        }
    } catch (const InputEnded &) {
        printLine(stderr,
                  LangText(QStringLiteral("tgwatch: the input ended; nothing was stored."),
                           QStringLiteral("tgwatch: Die Eingabe endete; es wurde nichts gespeichert.")));
        return 1;
    }

    // A try block of its own, as a failure here is the write's and not the input's. The message
    // "Stored." comes after it and so is printed only when the write has not thrown.
    try {
        writeRouterAccessSettings(settings);
    } catch (const PlatformError &error) {
        printLine(stderr,
                  LangText(QStringLiteral("tgwatch: the settings were not stored: %1"),
                           QStringLiteral("tgwatch: Die Einstellungen wurden nicht gespeichert: %1"))
                      .arg(error.message()));
        return 1;
    }
    printLine(stdout,
              LangText(QStringLiteral("Stored. "), QStringLiteral("Gespeichert. ")) + summary(settings));
    printLine(stdout,
              LangText(QStringLiteral("A running monitor uses them from its next poll; \"tgwatch status\" "
                                      "checks the line now."),
                       QStringLiteral("Ein laufender Monitor nutzt sie ab seiner nächsten Abfrage; "
                                      "\"tgwatch status\" prüft die Leitung jetzt.")));
    return 0;
}

} // namespace tgwatch
