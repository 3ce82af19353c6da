#pragma once

#include <thread>

namespace korvelin::catalogue {

// Reads and parses the catalogue on a second thread while the window thread
// builds the windows, so that a catalogue of many megabytes costs the start
// little. The parse is kept where every reader finds it: the first reader
// that comes while it runs waits for it, and a reader that comes after the
// file has changed reads the file again, so no reader ever sees anything but
// the file as it is on disk when it reads. Starts before the application
// object exists.
class ReadAhead {
public:
    ReadAhead();

private:
    std::jthread m_thread; // joined when the object goes
};

} // namespace korvelin::catalogue
