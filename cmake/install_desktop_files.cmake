# Runs at install time (cmake --install), so it sees the prefix given there.
# Everything goes under the prefix: the desktop entry and the icon into
# <prefix>/share, where a desktop finds them for the usual prefixes (/usr,
# /usr/local, ~/.local). The monitor is installed beside the program; the
# program puts it into the Windows directory when it first needs it there.

set(shareDir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share")

set(KORVELIN_EXECUTABLE "${CMAKE_INSTALL_PREFIX}/${KORVELIN_BINDIR}/korvelin")
configure_file("${KORVELIN_SOURCE_DIR}/resources/desktop/korvelin.desktop.in"
               "${shareDir}/applications/korvelin.desktop" @ONLY)
message(STATUS "Installing: ${shareDir}/applications/korvelin.desktop")
file(INSTALL "${KORVELIN_SOURCE_DIR}/resources/icons/korvelin.svg"
     DESTINATION "${shareDir}/icons/hicolor/scalable/apps")
