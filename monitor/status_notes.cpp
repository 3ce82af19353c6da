/*
 * Puts a status into sentences for people and into fields for the JSON, without changing it. A
 * sentence helper returns an empty string where it has nothing to say; statusDetails leaves such
 * parts out, while addSourceFields still inserts an empty addressMeaning.
 */
#include "monitor/status_notes.h"

#include "lang/lang.h"
#include "monitor/address_class.h"

namespace korvelin::monitor {

QString addressMeaning(const MonitorStatus &status)
{
    if (status.state != LineState::Online)
        return {};
    const QString text = addressClassText(classifyAddress(status.address));
    if (text.isEmpty())
        return {};
    QString sentence = text;
    // The check above guarantees a first character to raise.
    sentence[0] = sentence[0].toUpper();
    return sentence + QLatin1Char('.');
}

QString sourcesDisagree(const MonitorStatus &status)
{
    // The sentence credits the page with status.address without looking at status.source, so it
    // counts on otherAddress being filled only where the page decided.
    if (status.otherAddress.isEmpty())
        return {};
    return LangText(QStringLiteral("The status page gives %1; %2 gives %3."),
                    QStringLiteral("Die Statusseite nennt %1; %2 nennt %3."))
        .arg(QString::fromLatin1(status.address), statusSourceText(status.otherSource),
             QString::fromLatin1(status.otherAddress));
}

QString sourceSentence(const MonitorStatus &status)
{
    if (status.source == StatusSource::None)
        return {};
    return LangText(QStringLiteral("Source: %1."), QStringLiteral("Quelle: %1."))
        .arg(statusSourceText(status.source));
}

QString statusDetails(const MonitorStatus &status)
{
    QStringList parts;
    for (const QString &part :
         {status.reason, addressMeaning(status), sourcesDisagree(status), sourceSentence(status)}) {
        // An empty part would otherwise leave a doubled space in the joined text.
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

void addSourceFields(QJsonObject &object, const MonitorStatus &status)
{
    object.insert(QStringLiteral("source"), QString::fromLatin1(statusSourceWord(status.source)));
    // The class is inserted for every state, also where addressMeaning is empty because the line
    // is not online.
    object.insert(QStringLiteral("addressClass"),
                  QString::fromLatin1(addressClassWord(classifyAddress(status.address))));
    object.insert(QStringLiteral("addressMeaning"), addressMeaning(status));
    // Where there is no second address these keys are absent, not empty.
    if (!status.otherAddress.isEmpty()) {
        object.insert(QStringLiteral("otherAddress"), QString::fromLatin1(status.otherAddress));
        object.insert(QStringLiteral("otherSource"),
                      QString::fromLatin1(statusSourceWord(status.otherSource)));
        object.insert(QStringLiteral("sourcesDisagree"), sourcesDisagree(status));
    }
}

} // namespace korvelin::monitor
