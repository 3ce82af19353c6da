# Runs at install time (cmake --install), so it sees the prefix given there.
# The program keeps its catalogue next to itself, so it is usually installed
# into a directory its user can write, inside their home: then the desktop
# entry and the icon go where that user's desktop looks for them
# ($XDG_DATA_HOME); otherwise under the prefix, as for any program.
# The stand-in monitor goes into the Windows directory unless a monitor is
# already there.

set(prefix "${CMAKE_INSTALL_PREFIX}")
set(home "$ENV{HOME}")
set(dataHome "$ENV{XDG_DATA_HOME}")
if(dataHome STREQUAL "")
    set(dataHome "${home}/.local/share")
endif()

string(FIND "${prefix}/" "${home}/" inHome)
if(NOT "$ENV{DESTDIR}" STREQUAL "" OR home STREQUAL "" OR NOT inHome EQUAL 0)
    set(shareDir "$ENV{DESTDIR}${prefix}/share")
else()
    set(shareDir "${dataHome}")
endif()

set(KORVELIN_EXECUTABLE "${prefix}/${KORVELIN_BINDIR}/korvelin")
configure_file("${KORVELIN_SOURCE_DIR}/resources/desktop/korvelin.desktop.in"
               "${shareDir}/applications/korvelin.desktop" @ONLY)
message(STATUS "Installing: ${shareDir}/applications/korvelin.desktop")
file(INSTALL "${KORVELIN_SOURCE_DIR}/resources/icons/korvelin.svg"
     DESTINATION "${shareDir}/icons/hicolor/scalable/apps")

if("$ENV{DESTDIR}" STREQUAL "")
    set(windowsDir "$ENV{WINDIR}")
    if(windowsDir STREQUAL "")
        set(windowsDir "${dataHome}/Orvane/Windows")
    endif()
    if(EXISTS "${windowsDir}/tgwatch")
        message(STATUS "Keeping the monitor already in ${windowsDir}")
    else()
        file(INSTALL "${KORVELIN_TGWATCH}" DESTINATION "${windowsDir}"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
    endif()
endif()
