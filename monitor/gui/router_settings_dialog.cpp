/*
 * Lets the user edit the monitor's stored settings in a form. The constructor sets up the texts,
 * ranges and choices and ends with load(), which copies the stored values into the fields. The
 * Save button runs save(): fields() turns the form into a settings value, the check may refuse it,
 * and otherwise it is written, announced with saved() and the dialog closes. Refusals and read
 * errors appear in the form through showProblem(), a failed write in a message box.
 */
#include "monitor/gui/router_settings_dialog.h"

#include "ui_router_settings_dialog.h"

#include <algorithm>

#include "lang/lang.h"
#include "monitor/gui/line_look.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/star_password.h"

namespace korvelin::monitor {

RouterSettingsDialog::RouterSettingsDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::RouterSettingsDialog>())
{
    ui->setupUi(this);
    setWindowTitle(LangText(QStringLiteral("Trellgate-Monitor: Settings"),
                            QStringLiteral("Trellgate-Monitor: Einstellungen")));
    setWindowIcon(lookIcon(LineLook::Unknown));
    ui->routerGroup->setTitle(LangText(QStringLiteral("Router"), QStringLiteral("Router")));
    ui->addressLabel->setText(LangText(QStringLiteral("&Address:"), QStringLiteral("&Adresse:")));
    ui->userLabel->setText(LangText(QStringLiteral("&User name:"), QStringLiteral("&Benutzername:")));
    ui->userEdit->setPlaceholderText(LangText(QStringLiteral("(none)"), QStringLiteral("(keiner)")));
    ui->passwordLabel->setText(LangText(QStringLiteral("&Password:"), QStringLiteral("&Passwort:")));
    ui->passwordEdit->setPlaceholderText(LangText(QStringLiteral("(none)"), QStringLiteral("(keins)")));
    maskPasswordWithStars(ui->passwordEdit);
    ui->monitorGroup->setTitle(LangText(QStringLiteral("Monitor"), QStringLiteral("Monitor")));
    ui->intervalLabel->setText(LangText(QStringLiteral("Poll &every:"), QStringLiteral("Abfrage &alle:")));
    // QSpinBox keeps its value inside its range, so a stored interval beyond these limits is shown
    // as the nearer limit. The range has to be set before load() fills in the value.
    ui->intervalSpin->setRange(kMinIntervalSeconds, kMaxIntervalSeconds);
    ui->intervalSpin->setSuffix(LangText(QStringLiteral(" seconds"), QStringLiteral(" Sekunden")));
    ui->hookLabel->setText(LangText(QStringLiteral("On a &change run:"), QStringLiteral("Bei Än&derung:")));
    ui->hookEdit->setPlaceholderText(LangText(QStringLiteral("(nothing) program and its arguments"),
                                              QStringLiteral("(nichts) Programm und seine Argumente")));
    ui->hookEdit->setToolTip(
        LangText(QStringLiteral("Runs on every change of state or address, without a shell. After its own "
                                "arguments it gets the new address, the new state, the previous address and "
                                "the previous state."),
                 QStringLiteral("Läuft bei jeder Änderung von Zustand oder Adresse, ohne Shell. Nach seinen "
                                "eigenen Argumenten erhält es die neue Adresse, den neuen Zustand, die "
                                "vorige Adresse und den vorigen Zustand.")));
    ui->notifyCheck->setText(
        LangText(QStringLiteral("Desktop &notifications"), QStringLiteral("Desktop-Be&nachrichtigungen")));
    ui->sourceLabel->setText(LangText(QStringLiteral("&State from:"), QStringLiteral("&Zustand aus:")));
    // In the order of the words: auto first, the default.
    ui->sourceCombo->addItem(LangText(QStringLiteral("the status page, else the router itself"),
                                      QStringLiteral("der Statusseite, sonst dem Router selbst")),
                             int(MonitorSource::Auto));
    // Each item carries its MonitorSource as data, and load() and fields() go by that data, not by
    // position. Only the first place matters in itself: load() falls back to it.
    ui->sourceCombo->addItem(
        LangText(QStringLiteral("the status page only"), QStringLiteral("nur der Statusseite")),
        int(MonitorSource::Page));
    ui->sourceCombo->addItem(LangText(QStringLiteral("the router itself (UPnP-IGD, NAT-PMP)"),
                                      QStringLiteral("dem Router selbst (UPnP-IGD, NAT-PMP)")),
                             int(MonitorSource::Upnp));
    ui->sourceCombo->setToolTip(LangText(
        QStringLiteral("Most routers tell their connection and outside address to the local network "
                       "themselves, without a login. The status page is read with the router "
                       "definition activated in Korvelin."),
        QStringLiteral("Die meisten Router nennen ihre Verbindung und Adresse nach außen dem lokalen "
                       "Netz selbst, ohne Anmeldung. Die Statusseite wird mit der in Korvelin "
                       "aktivierten Routerdefinition gelesen.")));
    ui->saveButton->setText(LangText(QStringLiteral("&Save"), QStringLiteral("&Speichern")));
    ui->cancelButton->setText(LangText(QStringLiteral("&Cancel"), QStringLiteral("Abb&rechen")));
    QPalette problemColours = ui->problemLabel->palette();
    problemColours.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    ui->problemLabel->setPalette(problemColours);

    // Goes to save() and not straight to accept(), so the dialog stays open when the values are
    // refused or cannot be written.
    connect(ui->saveButton, &QPushButton::clicked, this, &RouterSettingsDialog::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &RouterSettingsDialog::reject);
    // Comes last because it needs the interval's range and the source items in place.
    load();
}

// Defined here because the unique_ptr's deleter needs the complete Ui::RouterSettingsDialog, which
// the header only declares.
RouterSettingsDialog::~RouterSettingsDialog() = default;

// When reading throws, the assignment does not happen and `stored` keeps the defaults of
// RouterAccessSettings, so the form is still filled and can be saved anew.
void RouterSettingsDialog::load()
{
    RouterAccessSettings stored;
    QString problem;
    try {
        stored = readRouterAccessSettings();
    } catch (const PlatformError &error) {
        // Typing new access data is the way out of a broken one.
        problem = error.message();
    }
    ui->addressEdit->setText(stored.address);
    ui->userEdit->setText(stored.user);
    ui->passwordEdit->setText(stored.password);
    ui->intervalSpin->setValue(stored.intervalSeconds);
    ui->hookEdit->setText(stored.hook);
    ui->notifyCheck->setChecked(stored.notify);
    // findData() gives -1 for a source that has no item; max() turns that into 0, the automatic
    // choice, so the box is not left without a selection.
    ui->sourceCombo->setCurrentIndex(std::max(0, ui->sourceCombo->findData(int(stored.source))));
    showProblem(problem);
    ui->addressEdit->setFocus();
}

// Blanks around the address, user name and hook are dropped, but the password is taken exactly as
// typed, since blanks can be part of it. Nothing is checked here; that is left to save().
RouterAccessSettings RouterSettingsDialog::fields() const
{
    RouterAccessSettings s;
    s.address = ui->addressEdit->text().trimmed();
    s.user = ui->userEdit->text().trimmed();
    s.password = ui->passwordEdit->text();
    s.intervalSeconds = ui->intervalSpin->value();
    s.hook = ui->hookEdit->text().trimmed();
    s.notify = ui->notifyCheck->isChecked();
    s.source = MonitorSource(ui->sourceCombo->currentData().toInt());
    return s;
}

void RouterSettingsDialog::save()
{
    const RouterAccessSettings settings = fields();
    if (const std::optional<RouterAccessProblem> problem = checkRouterAccessSettings(settings)) {
        showProblem(problem->message);
        QWidget *field = nullptr;
        // Moves the focus to the field the message is about. Each field the check can name needs
        // its case here, as the pointer is used right after the switch.
        switch (problem->field) {
        case RouterAccessField::Address: field = ui->addressEdit; break;
        case RouterAccessField::User: field = ui->userEdit; break;
        case RouterAccessField::Password: field = ui->passwordEdit; break;
        case RouterAccessField::Interval: field = ui->intervalSpin; break;
        case RouterAccessField::Hook: field = ui->hookEdit; break;
        }
        field->setFocus();
        return;
    }
    try {
        writeRouterAccessSettings(settings);
    } catch (const PlatformError &error) {
        // The platform's words say which file and why; the window stays
        // open with what was typed.
        showProblem(QString());
        // The label was emptied first, so an older refusal does not stand beside an error that has
        // nothing to do with the fields.
        dialogs().messageBox(windowTitle(),
                             LangText(QStringLiteral("The settings were not saved: %1"),
                                      QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1"))
                                 .arg(error.message()),
                             DialogIcon::Error, {DialogButton::Ok});
        return;
    }
    showProblem(QString());
    // Emitted only after the write has succeeded, so a slot that reads the settings again finds
    // the new ones.
    emit saved();
    accept();
}

void RouterSettingsDialog::showProblem(const QString &text)
{
    ui->problemLabel->setText(text);
    ui->problemLabel->setVisible(!text.isEmpty());
}

} // namespace korvelin::monitor
