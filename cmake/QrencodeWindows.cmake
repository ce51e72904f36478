# The QR code library of the Windows target: Debian's qrencode sources compiled with mingw by
# scripts/qrencode-windows.sh into build/windows-deps/qrencode. Defines Qrencode::Qrencode.
if(NOT WIN32)
  message(FATAL_ERROR "QrencodeWindows.cmake is for the Windows target; Linux links Debian's libqrencode")
endif()
if(TARGET Qrencode::Qrencode)
  return()
endif()

set(QRENCODE_WINDOWS_DIR "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/qrencode"
    CACHE PATH "Where scripts/qrencode-windows.sh installed the library")
if(NOT EXISTS "${QRENCODE_WINDOWS_DIR}/lib/libqrencode.a" OR
   NOT EXISTS "${QRENCODE_WINDOWS_DIR}/include/qrencode.h")
  # The share window then shows its address in words only.
  message(WARNING "No qrencode for Windows in ${QRENCODE_WINDOWS_DIR} (scripts/qrencode-windows.sh makes it): the share window is built without its code picture")
  return()
endif()

# The library guards its one-time table set-up with a pthread mutex (winpthreads under mingw).
find_package(Threads REQUIRED)
add_library(Qrencode::Qrencode STATIC IMPORTED)
set_target_properties(Qrencode::Qrencode PROPERTIES
  IMPORTED_LOCATION "${QRENCODE_WINDOWS_DIR}/lib/libqrencode.a"
  INTERFACE_INCLUDE_DIRECTORIES "${QRENCODE_WINDOWS_DIR}/include"
  INTERFACE_LINK_LIBRARIES Threads::Threads)
