# The GNOME Shell extension that tells the Linux program where the pointer
# is on GNOME's Wayland sessions, installed where the shell looks for
# extensions of every user. GNOME 45 changed extensions to ES modules, which
# 43 and 44 can't load, and the other way round: one style is installed,
# chosen by FACE_GNOME_SHELL_STYLE, by default after the gnome-shell found
# where the program is built (a package is built on the release it is for),
# else the module style of the newer releases.
include(GNUInstallDirs)

set(FACE_GNOME_SHELL_STYLE "auto" CACHE STRING
  "The GNOME Shell extension's style: module (GNOME 45 and later), legacy (43 and 44), auto")
set_property(CACHE FACE_GNOME_SHELL_STYLE PROPERTY STRINGS auto module legacy)

set(face_gnome_style "${FACE_GNOME_SHELL_STYLE}")
if(face_gnome_style STREQUAL "auto")
  set(face_gnome_style module)
  find_program(FACE_GNOME_SHELL gnome-shell)
  if(FACE_GNOME_SHELL)
    execute_process(COMMAND ${FACE_GNOME_SHELL} --version
      OUTPUT_VARIABLE face_gnome_version ERROR_QUIET TIMEOUT 10)
    if(face_gnome_version MATCHES "GNOME Shell ([0-9]+)" AND CMAKE_MATCH_1 LESS 45)
      set(face_gnome_style legacy)
    endif()
  endif()
endif()
if(NOT face_gnome_style MATCHES "^(module|legacy)$")
  message(FATAL_ERROR "FACE_GNOME_SHELL_STYLE: auto, module or legacy, not ${face_gnome_style}")
endif()

set(face_gnome_uuid vorlane-skellup@vorlaneskellup.org)
set(face_gnome_source ${CMAKE_SOURCE_DIR}/assets/gnome-shell/${face_gnome_uuid})
if(face_gnome_style STREQUAL "legacy")
  set(face_gnome_source ${face_gnome_source}/legacy)
endif()
install(FILES ${face_gnome_source}/metadata.json ${face_gnome_source}/extension.js
  DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/${face_gnome_uuid}
  COMPONENT gnome_extension)
