/*
 * Registers the embedded resources and reads one whole by name, giving an empty array if it cannot
 * be opened.
 */
#include "resources/raw_data.h"

#include <QFile>

// Outside the namespace because Q_INIT_RESOURCE cannot be used within one.
static void initKorvelinResources()
{
    Q_INIT_RESOURCE(korvelin);
}

namespace korvelin::resources {

void init()
{
    initKorvelinResources();
}

QByteArray rawData(const QString &name)
{
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace korvelin::resources
