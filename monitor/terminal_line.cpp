/*
 * Writes a text and its line break together, then flushes the stream.
 */
#include "monitor/terminal_line.h"

namespace korvelin::monitor {

void printLine(std::FILE *to, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace korvelin::monitor
