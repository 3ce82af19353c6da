#include "wizard/ip_scanner.h"
namespace korvelin { QList<QByteArray> scanDottedAddresses(QByteArrayView) { return {QByteArray("Error")}; } }
