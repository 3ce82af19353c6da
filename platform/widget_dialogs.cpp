/*
 * Shows blocking message and input dialogs built from Qt widgets and turns the user's answer into
 * the program's own types. A message box is filled from a list of buttons, run, and its pressed
 * widget looked up in a map to find the DialogButton to return. An input box is assembled by hand
 * and yields its text only when accepted. Both pass their body text through the same line break
 * conversion first.
 */
#include "platform/widget_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvelin {

QString widgetLineBreaks(QString text)
{
    // The pair goes first, so "a\r\nb\rc" becomes "a\nb\nc"; replacing the single "\r" first would
    // turn the pair into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

namespace {

QMessageBox::Icon toQtIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(DialogButton button)
{
    switch (button) {
    case DialogButton::Ok: return QMessageBox::AcceptRole;
    case DialogButton::Yes: return QMessageBox::YesRole;
    case DialogButton::No: return QMessageBox::NoRole;
    case DialogButton::Cancel:
    case DialogButton::Abort: return QMessageBox::RejectRole;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

DialogButton WidgetDialogs::messageBox(const QString &title, const QString &text, DialogIcon icon,
                                       const QList<DialogButton> &buttons)
{
    QMessageBox box(toQtIcon(icon), title, widgetLineBreaks(text));
    box.setTextFormat(Qt::PlainText);
    // The box reports a widget, not a DialogButton, so this map leads back from one to the other.
    QMap<QAbstractButton *, DialogButton> pressedToButton;
    for (DialogButton b : buttons) {
        QPushButton *pb = box.addButton(dialogButtonCaption(b), roleOf(b));
        pressedToButton.insert(pb, b);
        if (b == buttons.first())
            box.setDefaultButton(pb);
    }
    // Closing the box (Escape, close box) answers with the last button,
    // which is the refusing one of every kind we show.
    if (!buttons.isEmpty())
        box.setEscapeButton(pressedToButton.key(buttons.last()));
    box.exec();
    // With an empty list, QMessageBox adds an OK button of its own, which is not in the map, so
    // the fallback answers Ok.
    return pressedToButton.value(box.clickedButton(), buttons.isEmpty() ? DialogButton::Ok : buttons.last());
}

std::optional<QString> WidgetDialogs::inputBox(const QString &title, const QString &prompt,
                                               const QString &initial, int maxLength)
{
    // The dialog lives on the stack and owns its child widgets, so they are freed on either
    // return.
    QDialog dialog;
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(widgetLineBreaks(prompt), &dialog);
    auto *edit = new QLineEdit(initial, &dialog);
    edit->setObjectName(QStringLiteral("InputEdit"));
    // An initial text longer than the limit is cut to it here.
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(260);
    label->setBuddy(edit);
    auto *box = new QDialogButtonBox(&dialog);
    box->addButton(dialogButtonCaption(DialogButton::Ok), QDialogButtonBox::AcceptRole);
    box->addButton(dialogButtonCaption(DialogButton::Cancel), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(box);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting an empty field gives an empty string, which callers can tell from the nullopt of a
    // cancelled dialog.
    return edit->text();
}

} // namespace korvelin
