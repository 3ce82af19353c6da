#include "app/form1.h"

#include "ui_form1.h"

#include "app/activation.h"
#include "app/entry_delegate.h"
#include "app/entry_details.h"
#include "app/router_list.h"
#include "catalogue/catalogue.h"
#include "catalogue/provisioning.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/dialogs.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/http_client.h"
#include "platform/ini_document.h"
#include "platform/ini_text.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/version_info.h"
#include "resources/resources.h"
#include "upload/definition_upload.h"
#include "wizard/twizard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QMouseEvent>

namespace korvelin {

namespace {

// Said where no program could be started for a document or a web address
// (on Linux: xdg-open missing), so that a click is never met with nothing;
// the path or address lets the user open it by hand.
void tellNothingCouldOpen(const QString &englishWhat, const QString &germanWhat, const QString &pathOrAddress)
{
    dialog::notice(LangText(QStringLiteral("Attention"), QStringLiteral("Achtung")),
                   LangText(QStringLiteral("No program could be started to open ") + englishWhat
                                + QStringLiteral(":\r\r") + pathOrAddress,
                            QStringLiteral("Es konnte kein Programm gestartet werden, um ") + germanWhat
                                + QStringLiteral(" zu öffnen:\r\r") + pathOrAddress));
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), HttpCli1(std::make_unique<HttpClient>())
{
    ui->setupUi(this);
    setWindowIcon(resources::applicationIcon());
    for (int i = 0; i < resources::kListImageCount; ++i)
        m_imageList.append(resources::listImage(i));
    setGlyphs();
    ui->Image1->setPixmap(resources::logo());
    ui->Image1->installEventFilter(this);
    ui->Label5->setBackgroundRole(QPalette::ToolTipBase);
    ui->Label5->setForegroundRole(QPalette::ToolTipText);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(ui->ListView1, &QListWidget::itemClicked, this, &TForm1::ListView1Click);
    connect(ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::ListView1SelectItem);
    ui->ListView1->viewport()->installEventFilter(this);
    ui->ListView1->setItemDelegate(new EntryDelegate(ui->ListView1));

    runHandler([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::setGlyphs()
{
    ui->BitBtn1->setIcon(resources::glyph(QStringLiteral("activate")));
    ui->BitBtn2->setIcon(resources::glyph(QStringLiteral("exit")));
    ui->BitBtn3->setIcon(resources::glyph(QStringLiteral("info")));
    ui->BitBtn4->setIcon(resources::glyph(QStringLiteral("new")));
    ui->BitBtn5->setIcon(resources::glyph(QStringLiteral("send")));
}

void TForm1::FormCreate()
{
    setWindowTitle(LangText(QStringLiteral("Routerselection for Trellgate-Monitor"),
                            QStringLiteral("Routerauswahl für Trellgate-Monitor")));
    ui->Label5->clear();

    if (monitor::isRunning()) {
        dialog::notice(LangText(QStringLiteral("Attention"), QStringLiteral("Achtung")),
                       LangText(QStringLiteral("Trellgate-Monitor is running!\r\rChanges will take effect "
                                               "after restart of Trellgate-Monitor."),
                                QStringLiteral("Der Trellgate-Monitor läuft gerade!\r\rÄnderungen werden "
                                               "erst nach einem Neustart des Trellgate-Monitor wirksam.")));
    }

    ui->BitBtn1->setText(LangText(QStringLiteral("&Aktivate"), QStringLiteral("&Aktivieren")));
    ui->BitBtn2->setText(LangText(QStringLiteral("&Exit"), QStringLiteral("B&eenden")));
    ui->BitBtn3->setText(LangText(QStringLiteral("&Info"), QStringLiteral("&Info")));
    ui->BitBtn4->setText(LangText(QStringLiteral("&New"), QStringLiteral("&Neu")));
    ui->Label1->setText(LangText(QStringLiteral("Please select your Router:"),
                                 QStringLiteral("Bitte wählen Sie Ihren Router aus:")));

    ui->Label3->setText(QStringLiteral("Version ") + MyVersion());

    // A failed provisioning is shown, and the list still gets its two fixed
    // entries and whatever catalogue there is.
    runHandler([this] { catalogue::provision(MyVersion()); });

    // The file stays as the user saved it; only say why an entry is missing.
    if (catalogue::byteOrderMarkHidesFirstDefinition()) {
        dialog::notice(
            LangText(QStringLiteral("Attention"), QStringLiteral("Achtung")),
            LangText(QStringLiteral("Routers.ini was saved as UTF-8 with a byte order mark, so its first "
                                    "routerdefinition can not be read.\r\rPlease save it again as ANSI "
                                    "(Windows-1252) without byte order mark."),
                     QStringLiteral("Routers.ini wurde als UTF-8 mit Byte-Order-Mark gespeichert, daher kann "
                                    "die erste Routerdefinition nicht gelesen werden.\r\rBitte speichern Sie "
                                    "die Datei erneut als ANSI (Windows-1252) ohne Byte-Order-Mark.")));
    }

    MyLoadRouters();
}

QString TForm1::MyVersion()
{
    const std::optional<FileVersion> version = fileVersionOf(QCoreApplication::applicationFilePath());
    if (!version)
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg((*version)[0])
        .arg((*version)[1])
        .arg((*version)[2])
        .arg((*version)[3]);
}

void TForm1::MyLoadRouters()
{
    // A missing catalogue reads as one without sections.
    const QList<QByteArray> names = catalogue::open().sectionNames();
    const QStringList captions = routerlist::wantedCaptions(names);
    QListWidget *list = ui->ListView1;
    // Append only: entries already listed keep their caption, picture and
    // position, whatever another program did to the file meanwhile.
    for (int i = list->count(); i < captions.size(); ++i) {
        int image = routerlist::kUnknownBrandImage;
        if (i == routerlist::kDefaultEntry)
            image = routerlist::kDefaultImage;
        else if (i == routerlist::kDirectEntry)
            image = routerlist::kNetworkCardImage;
        else
            image = routerlist::brandImageIndex(names.at(i - routerlist::kFirstCatalogueEntry));
        // Filled before it joins the list, which then hears of it once.
        list->addItem(new QListWidgetItem(m_imageList.value(image), captions.at(i)));
    }
}

void TForm1::MyInfo(int index)
{
    QListWidgetItem *item = ui->ListView1->item(index);
    if (!item)
        return;
    ui->BitBtn1->setEnabled(true);

    if (index < routerlist::kFirstCatalogueEntry) {
        ui->Label5->clear();
        ui->ListView1->setToolTip(item->text());
        ui->Label5->hide();
        // A fixed entry is no definition of the catalogue: there is nothing
        // of it to send.
        showSend(false);
        return;
    }

    try {
        const IniDocument definitions = catalogue::open().load();
        const EntryDetails details = catalogueEntryDetails(definitions, item->text());
        ui->Label5->setText(details.label);
        ui->Label5->adjustSize();
        ui->ListView1->setToolTip(details.hint);
        ui->Label5->show();
        showSend(details.userMade);
    } catch (const PlatformError &) {
        // Details are a courtesy: an unreadable catalogue shows none.
        ui->Label5->clear();
        ui->Label5->hide();
    }
}

void TForm1::showSend(bool userMade)
{
    ui->BitBtn5->setVisible(userMade);
    // Stays disabled while an upload waits for its answer.
    ui->BitBtn5->setEnabled(userMade && m_waitingUploads == 0);
}

void TForm1::ListView1SelectItem(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The entry losing the selection first, then the one gaining it.
    for (const QModelIndex &index : deselected.indexes())
        MyInfo(index.row());
    for (const QModelIndex &index : selected.indexes())
        MyInfo(index.row());
    // With no entry selected there is nothing to send, whatever the entry
    // that lost the selection was.
    if (ui->ListView1->selectedItems().isEmpty())
        showSend(false);
}

void TForm1::BitBtn1Click()
{
    const QList<QListWidgetItem *> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    const QString caption = selected.first()->text();
    const int index = ui->ListView1->row(selected.first());
    const QString quoted = QLatin1Char('"') + caption + QLatin1Char('"');

    if (!dialog::confirm(
            LangText(QStringLiteral("Do you really want to activate ") + quoted + QLatin1Char('?'),
                     QStringLiteral("Wollen Sie ") + quoted + QStringLiteral(" wirklich aktivieren?"))))
        return;

    runHandler([&] {
        activateEntry(index, toAnsi(caption));
        dialog::notice(
            LangText(QStringLiteral("Finished"), QStringLiteral("Fertig")),
            quoted + QLatin1Char(' ')
                + LangText(QStringLiteral(
                               "is active!\r\rChanges will take effect after restart of Trellgate-Monitor."),
                           QStringLiteral("ist aktiv!\r\rÄnderungen werden erst nach einem Neustart des "
                                          "Trellgate-Monitor wirksam.")));
        close();
    });
}

void TForm1::BitBtn2Click()
{
    close();
}

void TForm1::BitBtn3Click()
{
    runHandler([] {
        const QString path = catalogue::infoPath();
        // The user may have edited the document: never overwrite it.
        if (!QFile::exists(path))
            catalogue::writeResourceFile(QStringLiteral("INFO"), path);
        if (!shell().open(path))
            tellNothingCouldOpen(QStringLiteral("this file"), QStringLiteral("diese Datei"), path);
    });
}

void TForm1::BitBtn4Click()
{
    if (monitor::isRunning()) {
        // An information icon, although the title says "Error".
        dialog::notice(
            LangText(QStringLiteral("Error"), QStringLiteral("Fehler")),
            LangText(QStringLiteral("Trellgate-Monitor is running!\r\rPlease exit Trellgate-Monitor before "
                                    "creating a new routerdefinition."),
                     QStringLiteral("Der Trellgate-Monitor läuft gerade!\r\rBitte beenden Sie "
                                    "Trellgate-Monitor bevor Sie eine neue Routerdefinition erstellen.")));
        return;
    }
    if (!m_wizard && m_makeWizard)
        m_wizard = m_makeWizard();
    if (!m_wizard)
        return;
    m_wizard->WizardResult = 0;
    Timer1.start();
    // The timer notices when the wizard has ended; the list is not reloaded
    // here.
    m_wizard->exec();
}

void TForm1::Timer1Timer()
{
    // While the wizard is open (also inside its waits) nothing is reloaded.
    if (m_wizard && m_wizard->WizardResult != 0 && !m_wizard->isVisible()) {
        const bool inserted = m_wizard->WizardResult == 2;
        m_wizard->WizardResult = 0;
        Timer1.stop();
        MyLoadRouters();
        if (inserted)
            showEntry(m_wizard->insertedName());
    }
}

// Scrolls the list to the entry of that definition, found as the catalogue
// finds a section (blanks around the name and letter case aside): a new one
// at the end, or the one an insert rewrote. The selection stays.
void TForm1::showEntry(const QString &name)
{
    const QByteArray wanted = toAnsi(name);
    QListWidget *list = ui->ListView1;
    for (int i = list->count() - 1; i >= routerlist::kFirstCatalogueEntry; --i) {
        if (ini::sameName(toAnsi(list->item(i)->text()), ini::trimBlanks(wanted))) {
            list->scrollToItem(list->item(i));
            return;
        }
    }
}

void TForm1::BitBtn5Click()
{
    const QList<QListWidgetItem *> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    const QString caption = selected.first()->text();
    runHandler([&] {
        upload::sendDefinition(caption, *HttpCli1, [this](bool waiting) { showUploadWaiting(waiting); });
    });
}

void TForm1::showUploadWaiting(bool waiting)
{
    // The window stays responsive while the request waits; the cursor and
    // the disabled Send say that it is working and that one upload runs.
    if (waiting) {
        ++m_waitingUploads;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        --m_waitingUploads;
        QGuiApplication::restoreOverrideCursor();
    }
    ui->BitBtn5->setEnabled(m_waitingUploads == 0 && !ui->BitBtn5->isHidden());
}

void TForm1::Image1Click()
{
    const QString address = settings::webLink();
    if (!shell().open(address))
        tellNothingCouldOpen(QStringLiteral("this web address"), QStringLiteral("diese Webadresse"), address);
}

void TForm1::ListView1Click()
{
}

void TForm1::showEvent(QShowEvent *event)
{
    // The list lays its entries out late, after the first paint, which then
    // paints the list a second time. Laid out now, the window is drawn once.
    ui->ListView1->doItemsLayout();
    QWidget::showEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ListView1->viewport()) {
        // A click on the empty part of the list clears the selection, as a
        // list view does; a double click anywhere on it means Activate.
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (!ui->ListView1->indexAt(at).isValid())
                ui->ListView1->clearSelection();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            BitBtn1Click();
            return true;
        }
    }
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && ui->Image1->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        Image1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvelin
