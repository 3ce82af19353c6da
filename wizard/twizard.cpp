#include "wizard/twizard.h"

#include "ui_wizard.h"

#include "catalogue/catalogue.h"
#include "lang/ansi_refusal.h"
#include "lang/lang.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/design_font.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "platform/star_password.h"
#include "resources/resources.h"
#include "wizard/definition_proof.h"
#include "wizard/definition_writer.h"
#include "wizard/field_rules.h"
#include "wizard/ip_scanner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QValidator>

namespace korvelin {

namespace {

// The fields end up as Windows-1252 bytes in the catalogue, the monitor
// profile and the registry store, where a character without a byte would
// become 0x1A. Such a character is refused as it is typed or pasted (the
// field keeps its text), and the user is told which one it was.
class AnsiOnlyValidator : public QValidator {
public:
    explicit AnsiOnlyValidator(QLineEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &) const override
    {
        const std::optional<char32_t> refused = firstCharacterOutsideAnsi(input);
        if (!refused)
            return Acceptable;
        if (!m_tellPending) {
            m_tellPending = true;
            // After the key or paste has been handled, and only when the
            // field did refuse it (a text set by the program is kept).
            QMetaObject::invokeMethod(
                const_cast<AnsiOnlyValidator *>(this),
                [this, character = *refused] {
                    m_tellPending = false;
                    if (m_edit && !m_edit->text().contains(QString::fromUcs4(&character, 1)))
                        dialog::notice(LangText(QStringLiteral("Attention"), QStringLiteral("Achtung")),
                                       characterOutsideAnsiText(character));
                },
                Qt::QueuedConnection);
        }
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_edit;
    mutable bool m_tellPending = false;
};

// Fields the user does not type into show the button face, so that they do
// not look editable.
void useButtonFace(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    widget->setPalette(palette);
}

} // namespace

TWizard::TWizard(QWidget *parent) : TWizard(readWizardStart(), parent)
{
}

TWizard::TWizard(const WizardStart &start, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TWizard>())
{
    ui->setupUi(this);
    setWindowIcon(resources::wizardIcon());
    ui->BitBtn1->setIcon(resources::glyph(QStringLiteral("find")));
    ui->BitBtn2->setIcon(resources::glyph(QStringLiteral("abort")));
    ui->BitBtn3->setIcon(resources::glyph(QStringLiteral("insert")));
    ui->BitBtn2->raise(); // stands over the page control's corner
    useButtonFace(ui->Memo1);
    useButtonFace(ui->Edit8);
    useButtonFace(ui->Edit9);
    maskPasswordWithStars(ui->Edit3);
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setValidator(new AnsiOnlyValidator(edit));

    connect(ui->Edit1, &QLineEdit::textChanged, this, &TWizard::Edit1Change);
    connect(ui->Edit4, &QLineEdit::textChanged, this, &TWizard::Edit1Change);
    for (QLineEdit *edit :
         {ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, ui->Edit9, ui->Edit10, ui->Edit11, ui->Edit12})
        connect(edit, &QLineEdit::textChanged, this, &TWizard::Edit5Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TWizard::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TWizard::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TWizard::BitBtn3Click);

    FormCreate(start);
}

TWizard::~TWizard()
{
    if (m_routerAsk.joinable())
        m_routerAsk.join();
}

DottedAddresses TWizard::MyGetIPs(const QByteArray &text)
{
    return DottedAddresses(text);
}

// Measuring the captions lays their text out; the window is hidden until the
// New command, so that waits for its first showing instead of the start.
void TWizard::showEvent(QShowEvent *event)
{
    if (!m_captionsFitted) {
        m_captionsFitted = true;
        fitCaptions();
    }
    QDialog::showEvent(event);
}

void TWizard::fitCaptions()
{
    // The second page's captions stand left of fields that begin at x 96.
    for (QLabel *label : {ui->Label5, ui->Label6, ui->Label7, ui->Label8, ui->Label9, ui->Label10,
                          ui->Label11, ui->Label12, ui->Label13, ui->Label15})
        fitLabel(label, ui->Edit5->x() - label->x() - 2);
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label14})
        label->adjustSize();
}

void TWizard::FormCreate(const WizardStart &start)
{
    setWindowTitle(LangText(QStringLiteral("Create a new routerdefinition"),
                            QStringLiteral("Neue Routerdefinition erstellen")));
    const auto caption = [](QWidget *w, const char *english, const char *german) {
        const QString text = LangText(QString::fromUtf8(english), QString::fromUtf8(german));
        if (auto *label = qobject_cast<QLabel *>(w))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            button->setText(text);
    };
    caption(ui->Label1, "Router IP-Address", "Router IP-Adresse");
    caption(ui->Label2, "Username", "Benutzername");
    caption(ui->Label3, "Password", "Passwort");
    caption(ui->Label4, "Statussite", "Statusseite");
    caption(ui->Label10, "Connection Type", "Verbindungstyp");
    caption(ui->Label11, "Shortname", "Kurzname");
    caption(ui->Label12, "Routertype / FW", "Routertyp / FW");
    caption(ui->Label13, "Manufacturer-URL", "Hersteller-URL");
    caption(ui->Label14, "(for example Trellgate)", "(z.B. Trellgate)");
    caption(ui->Label15, "Disconnect", "Trennen");
    ui->PageControl1->setTabText(0,
                                 LangText(QStringLiteral("&IP-Detection"), QStringLiteral("&IP-Erkennung")));
    ui->PageControl1->setTabText(1, LangText(QStringLiteral("I&NI-File"), QStringLiteral("I&NI-Datei")));
    caption(ui->BitBtn1, "&Find", "&Finden");
    caption(ui->BitBtn2, "A&bbort", "A&bbrechen");
    caption(ui->BitBtn3, "Ins&ert", "&Einfügen");

    const QStringList help{
        LangText(QStringLiteral("Here you can create adjustments for currently not supported Routers."),
                 QStringLiteral(
                     "Hier können Sie Anpassungen für momentan nicht unterstützte Router selbst erstellen.")),
        QString(),
        LangText(
            QStringLiteral("You get the name of the status page, by going in the Router Webinterface on the "
                           "status page, clicking there on the right and selecting \" characteristics \". At "
                           "\"address:\" you will find the exact URL of the page."),
            QStringLiteral("Den Namen der Statusseite bekommen Sie heraus, indem Sie im Router Webinterface "
                           "auf die Statusseite gehen, dort rechts klicken und \"Eigenschaften\" auswählen. "
                           "Unter \"Adresse:\" finden Sie die genaue URL der Seite.")),
        LangText(QStringLiteral("Please type only the site name including path, not the Routeraddress - e.g. "
                                "for http://192.168.1.2/status.htm \"status htm\"."),
                 QStringLiteral("Bitte geben Sie nur den Seitennamen inkl Pfad an, nicht die Routeradresse - "
                                "z.B. bei http://192.168.1.2/status.htm \"status.htm\".")),
        QString(),
        LangText(
            QStringLiteral("The unconnecting-string can not be detected automatically! You can either insert "
                           "Relative URL or with the resolution \"telnet:\" a complete telnet sequence (all "
                           "keystrokes in the telnet, Return=[13 ])."),
            QStringLiteral("Der Verbindungstrennungs-String kann nicht automatisch erkannt werden! Sie "
                           "können entweder eine relative URL oder mit dem Vorsatz \"telnet:\" eine "
                           "komplette Telnet Sequenz (alle Tastenanschläge im Telnet, Enter=[13]) angeben.")),
        LangText(QStringLiteral(
                     "e.g. \"cgi-bin/dial?RC=@&A=H&M=0&T=2000\" oder \"telnet:[pw][13]24[13]1[13]1[13]\""),
                 QStringLiteral(
                     "z.B. \"cgi-bin/dial?RC=@&A=H&M=0&T=2000\" oder \"telnet:[pw][13]24[13]1[13]1[13]\"")),
    };
    // The seven lines in one go: the text is laid out once, not line by line.
    ui->Memo1->setPlainText(help.join(QLatin1Char('\n')));

    ui->ComboBox1->setCurrentIndex(0);
    // An empty "AfterIP" is a value of its own (a line end after the
    // address reads back as it); the field says what it means.
    ui->Edit6->setPlaceholderText(
        LangText(QStringLiteral("(empty: the address ends at its last digit)"),
                 QStringLiteral("(leer: die Adresse endet mit ihrer letzten Ziffer)")));

    // The router access, then the status page: each change runs the Detect
    // rule, as the reads did when they were made (wizard_start.h).
    restoreRouterAccess(start.lanIp);
    ui->Edit4->setText(start.statusSite);
}

void TWizard::restoreRouterAccess(const QString &lanIp)
{
    const monitor::LanAccess access = monitor::splitLanIp(lanIp);
    ui->Edit1->setText(access.address);
    if (access.password)
        ui->Edit3->setText(*access.password);
    if (access.user)
        ui->Edit2->setText(*access.user);
}

void TWizard::Edit1Change()
{
    // Once enabled, Detect stays enabled: nothing disables it again.
    if (wizard::detectRuleAllows(ui->Edit1->text(), ui->Edit4->text()))
        ui->BitBtn1->setEnabled(true);
    ui->Edit9->setText(ui->Edit4->text());
}

void TWizard::Edit5Change()
{
    // Read afresh each time: another run may have inserted the name.
    const QList<QByteArray> sections = catalogue::open().sectionNames();
    const bool taken = wizard::nameTaken(sections, ui->Edit11->text());
    if (taken) {
        dialog::error(LangText(
            QStringLiteral("This router already exists! please enter an other Name."),
            QStringLiteral("Dieser Router Existiert schon! bitte verwenden sie einen anderen Namen.")));
    }
    const wizard::InsertFields fields{ui->Edit5->text(),  ui->Edit6->text(), ui->Edit7->text(),
                                      ui->Edit8->text(),  ui->Edit9->text(), ui->Edit10->text(),
                                      ui->Edit11->text(), ui->Edit12->text()};
    ui->BitBtn3->setEnabled(wizard::insertRuleAllows(fields, taken));
}

void TWizard::BitBtn2Click()
{
    WizardResult = 1;
    close();
}

void TWizard::BitBtn3Click()
{
    const wizard::DefinitionFields fields{ui->Edit5->text(),           ui->Edit6->text(),  ui->Edit7->text(),
                                          ui->Edit8->text(),           ui->Edit9->text(),  ui->Edit10->text(),
                                          ui->Edit11->text(),          ui->Edit12->text(), ui->Edit13->text(),
                                          ui->ComboBox1->currentText()};
    if (const std::optional<QString> refused = wizard::refusedField(fields)) {
        dialog::error(*refused);
        return;
    }
    // Texts changed by hand after Detect must not make the monitor read
    // another address on the captured page (the LAN block's, a DNS
    // server's) than the one Detect proved.
    if (const std::optional<QString> wrong =
            wizard::wrongAddressText(m_onlineText, m_provedAddress,
                                     {toAnsi(fields.beforeIp), toAnsi(fields.afterIp),
                                      toAnsi(fields.notOnlineCheck), toAnsi(fields.isOnlineCheck)})) {
        dialog::error(*wrong);
        return;
    }
    runHandler([&] {
        wizard::writeDefinition(fields, QDate::currentDate());
        m_insertedName = fields.name;
        WizardResult = 2;
        close();
    });
}

void TWizard::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape mean nothing to the window as a whole.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvelin
