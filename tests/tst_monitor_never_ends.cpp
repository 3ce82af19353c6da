// A monitor that never ends its capture: closing the wizard ends the wait,
// stops the monitor and what it started, and leaves the program usable.
#include "support/file_checks.h"
#include "support/test_main.h"
#include "support/wizard_fixture.h"

#include "app/form1.h"
#include "monitor/monitor_contract.h"

#include <QTimer>

#include <csignal>
#include <functional>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

const QString kOfflineWarning = QStringLiteral("Please make sure, that your router is currently offline!");
const QByteArray kHeader = "tgwatch\r\nTime: 2002-03-05\r\nURL: http://192.168.2.1/st.htm\r\nResult: 200\r\n";
const QByteArray kForty(40, 'x');
const QByteArray kOfflineTail = kForty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>";
const QByteArray kOnlineTail = kForty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>";

// Running, as opposed to gone or ended and not yet collected.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

// Processes whose command line names something in the directory.
QList<qint64> processesRunningFrom(const QString &directory)
{
    QList<qint64> found;
    const QByteArray needle = QFile::encodeName(directory);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle) && processRuns(pid))
            found.append(pid);
    }
    return found;
}

} // namespace

class MonitorNeverEndsTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWizardEndsTheWait_data()
    {
        QTest::addColumn<bool>("cancel"); // else the close box
        QTest::addColumn<int>("detectPresses");
        QTest::addColumn<int>("wizardResult");

        QTest::newRow("close box") << false << 1 << 0;
        QTest::newRow("Abbrechen") << true << 1 << 1;
        QTest::newRow("close box, Detect pressed again while waiting") << false << 2 << 0;
    }

    void closingTheWizardEndsTheWait()
    {
        QFETCH(bool, cancel);
        QFETCH(int, detectPresses);
        QFETCH(int, wizardResult);

        WizardFixture w;
        TForm1 form;
        form.setWizard(&w.wizard);
        QVERIFY(showWindow(form));
        // Each run notes its own process and that of the helper it waits for.
        const QString running = w.env.windowsFile(QStringLiteral("running"));
        writeExecutable(w.env.windowsFile(monitor::kExecutableName),
                        "#!/bin/sh\n"
                        "sleep 100000 &\n"
                        "echo \"$$ $!\" >> \"$(dirname \"$0\")/running\"\n"
                        "wait\n");
        const auto pids = [&] {
            QList<qint64> all;
            for (const QByteArray &word : TestEnvironment::readFile(running).simplified().split(' '))
                if (!word.isEmpty())
                    all.append(word.toLongLong());
            return all;
        };
        // Runs `action` once `count` monitors have started.
        const auto whenRunning = [&](int count, std::function<void()> action) {
            auto *poll = new QTimer(&w.wizard);
            QObject::connect(poll, &QTimer::timeout, poll, [=, &pids] {
                if (pids().size() < 2 * count)
                    return;
                poll->stop();
                poll->deleteLater();
                action();
            });
            poll->start(20);
        };
        const std::function<void()> closeWizard = [&] {
            if (cancel)
                click(w.wizard, QStringLiteral("BitBtn2"));
            else
                w.wizard.close();
        };
        // Should the wait not end, the monitors are killed so that the test
        // fails instead of hanging.
        bool rescued = false;
        QTimer::singleShot(30000, &form, [&] {
            rescued = true;
            for (qint64 pid : pids())
                ::kill(pid_t(pid), SIGKILL);
        });

        w.env.dialogs().answer(DialogButton::Ok);
        whenRunning(1, [&] {
            // While a capture runs Detect is disabled: a second press starts
            // nothing.
            if (detectPresses == 2)
                click(w.wizard, QStringLiteral("BitBtn1"));
            closeWizard();
        });
        QTimer::singleShot(0, &w.wizard, [&] { click(w.wizard, QStringLiteral("BitBtn1")); });
        click(form, QStringLiteral("BitBtn4")); // returns when the wizard's modal run ends

        QVERIFY(!rescued);
        QVERIFY(!w.wizard.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(w.wizard.WizardResult, wizardResult);
        // Detect ended without a message and without loading anything.
        QCOMPARE(w.env.dialogs().shownTexts(), QStringList{kOfflineWarning});
        QVERIFY(w.wizard.offlineText().isEmpty());
        QCOMPARE(w.page(), 0);
        QCOMPARE(pids().size(), 2);
        for (qint64 pid : pids())
            QVERIFY2(!processRuns(pid), qPrintable(QString::number(pid)));
        QCOMPARE(processesRunningFrom(w.env.windowsDir()), QList<qint64>());

        // The main window works, and a later Detect is not cut short.
        clickEntry(control<QListWidget>(form, QStringLiteral("ListView1")), 2);
        QVERIFY(control<QAbstractButton>(form, QStringLiteral("BitBtn1"))->isEnabled());
        w.monitorServes(kHeader + kOfflineTail, kHeader + kOnlineTail);
        for (DialogButton answer : {DialogButton::Ok, DialogButton::Ok, DialogButton::Yes})
            w.env.dialogs().answer(answer);
        QTimer::singleShot(0, &w.wizard, [&] {
            click(w.wizard, QStringLiteral("BitBtn1"));
            w.wizard.close();
        });
        click(form, QStringLiteral("BitBtn4"));
        QCOMPARE(w.page(), 1);
        QCOMPARE(w.markers().first(), QByteArray("connected<br>wanip:"));
    }
};

KORVELIN_TEST_MAIN(MonitorNeverEndsTest)
#include "tst_monitor_never_ends.moc"
