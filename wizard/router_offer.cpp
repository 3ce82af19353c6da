/*
 * Lets the wizard ask the router for its address and offer that answer as the monitor's source.
 * The replaceable asker yields an answer or nothing, routerOfferQuestion turns a usable answer
 * into the text to show, and useRouterAnswer stores the choice in the monitor profile. The asker
 * is the only state kept between calls; asking and building the question write nothing to the
 * profile.
 */
#include "wizard/router_offer.h"

#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_settings.h"
#include "monitor/source_poll.h"
#include "monitor/status_notes.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"

namespace korvelin::wizard {

namespace {

std::optional<monitor::RouterAnswer> askWithMonitorSettings()
{
    // Tested before the profile is loaded, so switched-off asking costs neither a read nor a
    // request.
    if (monitor::routerAskingSwitchedOff())
        return std::nullopt;
    const IniProfile profile(monitor::kProfileName);
    const monitor::MonitorSettings settings = monitor::readMonitorSettings(profile.load());
    return monitor::askRouter(monitor::routerAnswerOptions(settings));
}

} // namespace

// Returns a reference to one static object, so an assignment through it changes the asker for
// later callers too.
WizardRouterAsker &wizardRouterAsker()
{
    static WizardRouterAsker asker = askWithMonitorSettings;
    return asker;
}

std::optional<QString> routerOfferQuestion(const monitor::RouterAnswer &answer)
{
    // All three must hold: an answer that is online but has an empty address, for example, gives
    // no question.
    if (!answer.reached || answer.state != monitor::LineState::Online || answer.address.isEmpty())
        return std::nullopt;
    const QString address = QString::fromLatin1(answer.address);
    QString question =
        LangText(QStringLiteral("Your router tells its address itself: the monitor can use that. "
                                "It says %1.")
                     .arg(address),
                 QStringLiteral("Ihr Router nennt seine Adresse selbst: der Monitor kann sie "
                                "verwenden. Er nennt %1.")
                     .arg(address));
    // What the address means, as the monitor says it beside a status.
    const QString meaning = monitor::addressMeaning(monitor::statusFromRouter(answer));
    // An empty meaning adds no trailing space before the paragraph break.
    if (!meaning.isEmpty())
        question += QLatin1Char(' ') + meaning;
    question +=
        LangText(QStringLiteral("\r\rShall the monitor ask the router instead of reading a status page? "
                                "Nothing is inserted into the router list."),
                 QStringLiteral("\r\rSoll der Monitor den Router fragen, statt eine Statusseite zu lesen? "
                                "In die Routerliste wird nichts eingefügt."));
    return question;
}

QString routerOfferTakenText()
{
    return LangText(QStringLiteral("The monitor now asks the router itself (Source=upnp in its settings)."),
                    QStringLiteral("Der Monitor fragt jetzt den Router selbst (Source=upnp in seinen "
                                   "Einstellungen)."));
}

void useRouterAnswer()
{
    // Must stay in step with the "Source=upnp" that routerOfferTakenText shows the user.
    IniProfile(monitor::kProfileName).writeString(monitor::kMonitorSection, "Source", "upnp");
}

} // namespace korvelin::wizard
