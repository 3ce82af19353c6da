#pragma once

#include "support/file_checks.h"
#include "support/test_environment.h"
#include "support/window_driver.h"

#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "wizard/twizard.h"

#include <QLineEdit>
#include <QTabWidget>

namespace korvelin::testing {

// The wizard in English with a router address and a status page filled in,
// in an environment of its own.
struct WizardFixture {
    TestEnvironment env;
    ScopedLangCountry english{1};
    TWizard wizard;

    WizardFixture()
    {
        edit(1)->setText(QStringLiteral("192.168.2.1"));
        edit(4)->setText(QStringLiteral("st.htm"));
    }
    QLineEdit *edit(int n) { return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n)); }
    int page() { return control<QTabWidget>(wizard, QStringLiteral("PageControl1"))->currentIndex(); }
    // BeforeIP, AfterIP, NotOnlineCheck and IsOnlineCheck as Detect found them.
    QList<QByteArray> markers()
    {
        return {toAnsi(edit(5)->text()), toAnsi(edit(6)->text()), toAnsi(edit(7)->text()),
                toAnsi(edit(8)->text())};
    }

    // A monitor that copies the prepared capture for its argument into place.
    void monitorServes(const QByteArray &offlineCapture, const QByteArray &onlineCapture)
    {
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("unc.page")), offlineCapture);
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("con.page")), onlineCapture);
        writeExecutable(env.windowsFile(monitor::kExecutableName),
                        "#!/bin/sh\n"
                        "cd \"$(dirname \"$0\")\"\n"
                        "case \"$1\" in\n"
                        "  unconnected) cp unc.page tgwatch_unc.txt ;;\n"
                        "  connected) cp con.page tgwatch_con.txt ;;\n"
                        "esac\n");
    }
};

} // namespace korvelin::testing
