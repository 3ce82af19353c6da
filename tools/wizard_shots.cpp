// wizard_shots: renders the wizard while a capture runs and each message of
// its Detect and Insert steps, as the program shows them, into PNG files:
//
//   wizard_shots OUTPUT-DIR SUFFIX
//
// The language follows the locale, as in the program (run it once with a
// German and once with an English locale). Runs offscreen; needs no X
// server. Made for the README's screenshots (scripts/screenshots.sh).
#include "app/program.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/paths.h"
#include "wizard/router_offer.h"
#include "wizard/twizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace korvelin;

namespace {

QString g_out;
QString g_suffix;

void save(QWidget *widget, const QString &name)
{
    const QString path = QStringLiteral("%1/%2-%3.png").arg(g_out, name, g_suffix);
    widget->grab().save(path);
    std::printf("wrote %s\n", qPrintable(path));
    std::fflush(stdout);
}

// The message boxes to come, in order: each is saved under its name (an
// empty name: not saved) and answered with its first button (OK).
QStringList g_boxes;

void answerBoxes()
{
    auto *poll = new QTimer(qApp);
    // The box answered last; it is gone once its exec() has returned.
    auto answered = std::make_shared<QPointer<QWidget>>();
    QObject::connect(poll, &QTimer::timeout, poll, [answered] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !answered->isNull() || g_boxes.isEmpty())
            return;
        *answered = box;
        const QString name = g_boxes.takeFirst();
        if (!name.isEmpty())
            save(box, name);
        if (auto *button = box->findChild<QAbstractButton *>())
            button->click();
    });
    poll->start(100);
}

void writeExecutable(const QString &path, const QByteArray &script)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: wizard_shots OUTPUT-DIR SUFFIX\n", stderr);
        return 2;
    }
    QTemporaryDir scratch;
    qputenv("WINDIR", QFile::encodeName(scratch.filePath(QStringLiteral("windows"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QDir().mkpath(scratch.filePath(QStringLiteral("windows")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The failures below ask no router on this machine's network.
    qputenv("TGWATCH_ROUTER_INTERFACE", "none");
    QApplication app(argc, argv);
    prepareApplication();
    g_out = QString::fromLocal8Bit(argv[1]);
    g_suffix = QString::fromLocal8Bit(argv[2]);
    const QString windows = windowsDirectory();

    TWizard wizard;
    const auto edit = [&](int n) { return wizard.findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n)); };
    edit(1)->setText(QStringLiteral("192.168.2.1"));
    edit(4)->setText(QStringLiteral("status.htm"));
    wizard.show();

    // While the capture runs.
    writeExecutable(joinPath(windows, monitor::kExecutableName), "#!/bin/sh\nsleep 2\nexit 0\n");
    answerBoxes();
    g_boxes << QString(); // the offline warning
    QTimer::singleShot(1000, &wizard, [&] {
        save(&wizard, QStringLiteral("wizard-capturing"));
        wizard.close();
    });
    wizard.BitBtn1Click();
    wizard.show();

    // A capture that failed, one box per reason.
    const struct {
        const char *name;
        QByteArray result;
    } failures[] = {
        {"wizard-refused", "Result: failed: Could not connect to server (Connection refused)"},
        {"wizard-401", "Result: failed: HTTP/1.1 401 Unauthorized"},
        {"wizard-404", "Result: failed: HTTP/1.1 404 Not Found"},
        {"wizard-timeout", "Result: failed: Connection timed out after 10001 milliseconds"},
    };
    for (const auto &failure : failures) {
        writeExecutable(joinPath(windows, monitor::kExecutableName),
                        "#!/bin/sh\nprintf 'tgwatch\\r\\nTime\\r\\nURL\\r\\n" + failure.result
                            + "\\r\\n' > \"$(dirname \"$0\")/tgwatch_unc.txt\"\nexit 1\n");
        g_boxes << QString() << QString::fromLatin1(failure.name);
        wizard.BitBtn1Click();
    }

    // No definition possible: the page is the address alone.
    writeExecutable(
        joinPath(windows, monitor::kExecutableName),
        "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
        "case \"$1\" in\n"
        "  unconnected) printf 'h\\r\\nh\\r\\nh\\r\\nh\\r\\n0.0.0.0\\r\\n' > tgwatch_unc.txt ;;\n"
        "  connected) printf 'h\\r\\nh\\r\\nh\\r\\nh\\r\\n198.51.100.23\\r\\n' > tgwatch_con.txt ;;\n"
        "esac\nexit 0\n");
    g_boxes << QString() << QString() << QStringLiteral("wizard-no-definition");
    wizard.BitBtn1Click();

    // No reliable definition: the LAN row comes first with the WAN row's
    // markup, so the monitor would read the LAN address.
    writeExecutable(
        joinPath(windows, monitor::kExecutableName),
        "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
        "case \"$1\" in\n"
        "  unconnected) printf 'h\\r\\nh\\r\\nh\\r\\nh\\r\\n<tr><td>IP</td><td>192.168.1.1</td></tr>\\r\\n"
        "<tr><td>IP</td><td>0.0.0.0</td></tr>\\r\\n' > tgwatch_unc.txt ;;\n"
        "  connected) printf 'h\\r\\nh\\r\\nh\\r\\nh\\r\\n<tr><td>IP</td><td>192.168.1.1</td></tr>\\r\\n"
        "<tr><td>IP</td><td>203.0.113.45</td></tr>\\r\\n' > tgwatch_con.txt ;;\n"
        "esac\nexit 0\n");
    g_boxes << QString() << QString() << QStringLiteral("wizard-unproved");
    wizard.BitBtn1Click();

    // The offline page shows no 0.0.0.0, and nothing else tells it apart.
    writeExecutable(
        joinPath(windows, monitor::kExecutableName),
        "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n"
        "case \"$1\" in\n"
        "  unconnected) printf 'h\\r\\nh\\r\\nh\\r\\nh\\r\\nIP: ---\\r\\n' > tgwatch_unc.txt ;;\n"
        "  connected) printf 'h\\r\\nh\\r\\nh\\r\\nh\\r\\nIP: 192.0.2.201\\r\\n' > tgwatch_con.txt ;;\n"
        "esac\nexit 0\n");
    g_boxes << QString() << QString() << QStringLiteral("wizard-not-learnable");
    wizard.BitBtn1Click();

    // A capture refused with 401 where the router tells its address itself
    // (a told answer, as a gateway gives it): the offer, then the notice.
    wizard::wizardRouterAsker() = [] {
        monitor::RouterAnswer answer;
        answer.reached = true;
        answer.state = monitor::LineState::Online;
        answer.address = "84.133.17.201";
        answer.protocol = monitor::RouterProtocol::UpnpIgd;
        return std::optional<monitor::RouterAnswer>(answer);
    };
    writeExecutable(joinPath(windows, monitor::kExecutableName),
                    "#!/bin/sh\nprintf 'tgwatch\\r\\nTime\\r\\nURL\\r\\nResult: failed: HTTP/1.1 401 "
                    "Unauthorized\\r\\n' > \"$(dirname \"$0\")/tgwatch_unc.txt\"\nexit 1\n");
    g_boxes << QString() << QString() << QStringLiteral("wizard-router-offer") << QString();
    wizard.BitBtn1Click();

    // Empty access data.
    edit(1)->clear();
    g_boxes << QStringLiteral("wizard-empty-fields");
    wizard.BitBtn1Click();

    // The second page with an empty "AfterIP", then a refused field.
    auto *pages = wizard.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    pages->setCurrentIndex(1);
    const QStringList texts{QStringLiteral("WAN IP address:"),
                            QString(),
                            QStringLiteral("0.0.0.0"),
                            QStringLiteral("<p>Statu"),
                            QStringLiteral("internet.htm"),
                            QStringLiteral("Testbox"),
                            QStringLiteral("Testbox 3000 [FW 1.0]"),
                            QStringLiteral("www.example.com")};
    for (int i = 0; i < texts.size(); ++i)
        edit(5 + i)->setText(texts[i]);
    QApplication::processEvents();
    save(&wizard, QStringLiteral("wizard-afterip-empty"));
    g_boxes << QStringLiteral("wizard-refused-field");
    wizard.BitBtn3Click();
    return 0;
}
