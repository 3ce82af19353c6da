#pragma once
#include <QByteArray>
#include <QList>
#include <QByteArrayView>
namespace korvelin { QList<QByteArray> scanDottedAddresses(QByteArrayView text); }
