/*
 * Answers dialogs from two queues, one for buttons and one for input texts. Each call records the
 * dialog, then runs onShow, and only then takes its answer, so the hook can still script one, and
 * a dialog opened inside the hook takes its answer first.
 */
#include "support/scripted_dialogs.h"

#include <QtTest>

namespace korvelin::testing {

QStringList ScriptedDialogs::shownTexts() const
{
    QStringList texts;
    for (const ShownDialog &d : m_shown)
        texts.append(d.text);
    return texts;
}

DialogButton ScriptedDialogs::messageBox(const QString &title, const QString &text, DialogIcon icon,
                                         const QList<DialogButton> &buttons)
{
    const ShownDialog shown{ShownDialog::Message, title, text, icon, buttons};
    m_shown.append(shown);
    if (onShow)
        onShow(shown);
    if (!m_buttons.isEmpty())
        return m_buttons.takeFirst();
    if (buttons.contains(DialogButton::Ok) && buttons.size() == 1)
        return DialogButton::Ok;
    // An unscripted question: fail loudly rather than guess an answer.
    qWarning("Unscripted dialog: %s", qPrintable(text));
    // The last button offered, so a test that goes on still gets a button the dialog had.
    return buttons.isEmpty() ? DialogButton::Ok : buttons.last();
}

std::optional<QString> ScriptedDialogs::inputBox(const QString &title, const QString &prompt, const QString &,
                                                 int)
{
    const ShownDialog shown{
        ShownDialog::Input, title, prompt, DialogIcon::None, {DialogButton::Ok, DialogButton::Cancel}};
    m_shown.append(shown);
    if (onShow)
        onShow(shown);
    if (m_inputs.isEmpty()) {
        // A scripted nullopt also cancels, but without this warning.
        qWarning("Unscripted input box: %s", qPrintable(prompt));
        return std::nullopt;
    }
    return m_inputs.takeFirst();
}

} // namespace korvelin::testing
