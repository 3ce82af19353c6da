#include "app/form1.h"

#include "ui_form1.h"

#include "app/settings.h"
#include "catalogue/catalogue.h"
#include "catalogue/provisioning.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/version_info.h"
#include "resources/resources.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>

namespace korvelin {

TForm1::TForm1(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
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
    connect(ui->ListView1, &QListWidget::itemClicked, this, &TForm1::ListView1Click);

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
        dialog::notice(
            LangText(QStringLiteral("Attention"), QStringLiteral("Achtung")),
            LangText(QStringLiteral("Trellgate-Monitor is running!\r\rChanges will take effect after restart of Trellgate-Monitor."),
                     QStringLiteral("Der Trellgate-Monitor läuft gerade!\r\rÄnderungen werden erst nach einem Neustart des Trellgate-Monitor wirksam.")));
    }

    ui->BitBtn1->setText(LangText(QStringLiteral("&Aktivate"), QStringLiteral("&Aktivieren")));
    ui->BitBtn2->setText(LangText(QStringLiteral("&Exit"), QStringLiteral("B&eenden")));
    ui->BitBtn3->setText(LangText(QStringLiteral("&Info"), QStringLiteral("&Info")));
    ui->BitBtn4->setText(LangText(QStringLiteral("&New"), QStringLiteral("&Neu")));
    ui->Label1->setText(LangText(QStringLiteral("Please select your Router:"),
                                 QStringLiteral("Bitte wählen Sie Ihren Router aus:")));

    ui->Label3->setText(QStringLiteral("Version ") + MyVersion());

    catalogue::provision(MyVersion());

    MyLoadRouters();
}

QString TForm1::MyVersion()
{
    const std::optional<FileVersion> version =
        fileVersionOf(QCoreApplication::applicationFilePath());
    if (!version)
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg((*version)[0]).arg((*version)[1]).arg((*version)[2]).arg((*version)[3]);
}

void TForm1::MyLoadRouters()
{
}

void TForm1::MyInfo(int)
{
}

void TForm1::BitBtn1Click()
{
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
        shell().open(path);
    });
}

void TForm1::Image1Click()
{
    shell().open(settings::webLink());
}

void TForm1::ListView1Click()
{
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && ui->Image1->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        Image1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvelin
