/*
 * Maps the many line states to a few looks, and each look to an icon, a colour and a text, so that
 * a state appears the same way wherever it is shown. A caller goes from state to look with lookOf
 * and from there to the other three. The icons come from the compiled-in resources, so
 * initMonitorGuiResources has to run before they are loaded where those are linked from a static
 * library.
 */
#include "monitor/gui/line_look.h"

#include "lang/lang.h"
#include "resources/svg_icon_engine.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function of its own; used within
// a namespace, it would refer to one that does not exist there.
static void initMonitorGuiQrc()
{
    Q_INIT_RESOURCE(monitor_gui);
}

namespace korvelin::monitor {

void initMonitorGuiResources()
{
    initMonitorGuiQrc();
}

LineLook lookOf(LineState state)
{
    switch (state) {
    case LineState::Online: return LineLook::Online;
    case LineState::Offline:
    case LineState::Error:
    case LineState::UnreachableByPage: return LineLook::Offline;
    case LineState::RouterUnreachable: return LineLook::Unreachable;
    // Passing states such as dialing are neither online nor offline and share the unknown look.
    // NotObserved is not returned for any state; a caller has to choose it itself.
    case LineState::Unknown:
    case LineState::Dialing:
    case LineState::Reconfiguring:
    case LineState::NoDefinition: break;
    }
    return LineLook::Unknown;
}

QIcon lookIcon(LineLook look)
{
    QString name = QStringLiteral("unknown");
    switch (look) {
    case LineLook::Online: name = QStringLiteral("online"); break;
    case LineLook::Offline: name = QStringLiteral("offline"); break;
    case LineLook::Unreachable: name = QStringLiteral("unreachable"); break;
    case LineLook::Unknown:
    // NotObserved has no icon of its own and takes the unknown one, though its colour and text
    // differ.
    case LineLook::NotObserved: break;
    }
    // Tray hosts ask for 16 to 24 pixels; the status window shows 32.
    return QIcon(new resources::SvgIconEngine(QStringLiteral(":/monitor/") + name + QStringLiteral(".svg"),
                                              {},
                                              {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32)}));
}

QColor lookColour(LineLook look)
{
    switch (look) {
    case LineLook::Online: return QColor(0x2e, 0x9d, 0x2e);
    case LineLook::Offline: return QColor(0xd0, 0x3a, 0x2f);
    case LineLook::Unreachable: return QColor(0xe6, 0x9a, 0x00);
    case LineLook::NotObserved: return QColor(0xe4, 0xe4, 0xe4);
    case LineLook::Unknown: break;
    }
    return QColor(0x9a, 0x9a, 0x9a);
}

QString lookText(LineLook look)
{
    switch (look) {
    case LineLook::Online: return LangText(QStringLiteral("online"), QStringLiteral("online"));
    case LineLook::Offline: return LangText(QStringLiteral("offline"), QStringLiteral("offline"));
    case LineLook::Unreachable:
        return LangText(QStringLiteral("router unreachable"), QStringLiteral("Router nicht erreichbar"));
    case LineLook::NotObserved:
        return LangText(QStringLiteral("not observed"), QStringLiteral("nicht beobachtet"));
    case LineLook::Unknown: break;
    }
    return LangText(QStringLiteral("unknown"), QStringLiteral("unbekannt"));
}

} // namespace korvelin::monitor
