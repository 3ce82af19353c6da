#include "monitor/iso_time.h"

#include <QString>

#include <cstdio>
#include <ctime>

namespace korvelin::monitor {

namespace {

// The digits at [from, from + count), or -1 where one is not a digit.
int digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

namespace {

enum class Clock { Utc, Local };

// The time to the second, in UTC or in local time with its offset ("Z"
// where there is none), as Qt::ISODate writes it. Outside the years
// 0-9999 Qt writes it.
QByteArray isoText(const QDateTime &time, Clock clock)
{
    if (!time.isValid())
        return {};
    const qint64 msecs = time.toMSecsSinceEpoch();
    // Whole seconds, rounded down as Qt drops the milliseconds.
    const std::time_t seconds = std::time_t(msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000);
    std::tm parts{};
    const bool split = clock == Clock::Utc ? gmtime_r(&seconds, &parts) != nullptr
                                           : localtime_r(&seconds, &parts) != nullptr;
    if (!split || parts.tm_year + 1900 < 0 || parts.tm_year + 1900 > 9999) {
        if (clock == Clock::Utc)
            return time.toUTC().toString(Qt::ISODate).toLatin1();
        const QDateTime local = time.toLocalTime();
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toLatin1();
    }
    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900,
                               parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    const long offset = parts.tm_gmtoff; // 0 for UTC
    if (offset == 0) {
        text[length++] = 'Z';
    } else {
        const long minutes = (offset < 0 ? -offset : offset) / 60;
        length += std::snprintf(text + length, sizeof text - size_t(length), "%c%02ld:%02ld",
                                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return QByteArray(text, length);
}

} // namespace

QByteArray isoUtcText(const QDateTime &time)
{
    return isoText(time, Clock::Utc);
}

QByteArray isoLocalText(const QDateTime &time)
{
    return isoText(time, Clock::Local);
}

QDateTime parseIsoTime(QByteArrayView text)
{
    // "yyyy-MM-ddTHH:mm:ssZ"
    if (text.size() == 20 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':'
        && text[16] == ':' && text[19] == 'Z') {
        const int year = digitsAt(text, 0, 4);
        const int month = digitsAt(text, 5, 2);
        const int day = digitsAt(text, 8, 2);
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        const QDate date(year, month, day);
        const QTime clock(hour, minute, second);
        if (date.isValid() && clock.isValid())
            return QDateTime(date, clock, Qt::UTC);
    }
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace korvelin::monitor
