#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvelin::testing {

// One dialog the code under test showed.
struct ShownDialog {
    enum Kind { Message, Input } kind = Message;
    QString title;
    QString text; // message text, or the input box's prompt
    DialogIcon icon = DialogIcon::None;
    QList<DialogButton> buttons;
};

// Dialogs that answer from a script instead of waiting for a user. Each
// message box takes the next scripted button (OK when the script is empty and
// OK is offered, so that notices need no script line); each input box the
// next scripted text (nullopt = Cancel). Everything shown is recorded.
class ScriptedDialogs : public Dialogs {
public:
    void answer(DialogButton button) { m_buttons.append(button); }
    void answerInput(std::optional<QString> text) { m_inputs.append(text); }

    const QList<ShownDialog> &shown() const { return m_shown; }
    QStringList shownTexts() const;
    void clearShown() { m_shown.clear(); }
    // Scripted answers that nobody asked for.
    int unusedAnswers() const { return int(m_buttons.size() + m_inputs.size()); }

    DialogButton messageBox(const QString &title, const QString &text, DialogIcon icon,
                            const QList<DialogButton> &buttons) override;
    std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &initial,
                                    int maxLength) override;

    // Called while a dialog is "open", e.g. to check what a window looks like
    // at that moment or to start a second operation inside the first.
    std::function<void(const ShownDialog &)> onShow;

private:
    QList<DialogButton> m_buttons;
    QList<std::optional<QString>> m_inputs;
    QList<ShownDialog> m_shown;
};

} // namespace korvelin::testing
