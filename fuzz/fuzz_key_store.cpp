// The key's store read without QSettings, against QSettings itself on any
// bytes: where the reader answers (a plain value, or none), QSettings reads
// the same file alike; everything else it must leave to QSettings.

#include "fuzz_support.h"

#include "platform/key_store_text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QVariant>

#include <cstdint>

using korvelin::fuzz::printable;
using korvelin::key_store::readPlainValue;
using korvelin::key_store::ValueRead;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    // A new name for every input: QSettings keeps what it read of a file
    // until the file's size or time changes.
    static long serial = 0;
    const QString path = QDir::tempPath()
        + QStringLiteral("/fuzz-key-store-%1-%2.conf").arg(QCoreApplication::applicationPid()).arg(++serial);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            std::abort();
    }
    {
        const QSettings reference(path, QSettings::IniFormat);
        for (const char *name : {"LanIP", "Version", "General"}) {
            const ValueRead read = readPlainValue(text, name);
            const QString key = QString::fromLatin1(name);
            const QByteArray shown = printable(text) + "\n=> " + name + ": "
                + QByteArray::number(int(read.outcome)) + ' ' + read.text.toUtf8() + " / QSettings "
                + (reference.contains(key) ? reference.value(key).toString().toUtf8() : QByteArray("(none)"));
            if (read.outcome == ValueRead::Outcome::Missing)
                FUZZ_CHECK(!reference.contains(key), shown);
            if (read.outcome == ValueRead::Outcome::Plain) {
                FUZZ_CHECK(reference.contains(key), shown);
                FUZZ_CHECK(reference.value(key).typeId() == QMetaType::QString, shown);
                FUZZ_CHECK(reference.value(key).toString() == read.text, shown);
            }
        }
    }
    QFile::remove(path);
    return 0;
}
