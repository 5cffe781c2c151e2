# The GNOME Shell extensions that tell the Linux program where the pointer
# is on GNOME's Wayland sessions, installed where the shell looks for
# extensions of every user. GNOME 45 changed extensions to ES modules, which
# 43 and 44 can't load, and the other way round; a shell loads only an
# extension whose metadata lists its version. So both are installed, as two
# extensions with shell versions apart, and one package serves every shell
# from 43 to 51 whatever shell the machine that builds it has: the module
# style keeps the UUID, which stays enabled when GNOME is upgraded, and the
# legacy style (from the legacy/ folder) has one of its own.
include(GNUInstallDirs)

set(face_gnome_source ${CMAKE_SOURCE_DIR}/assets/gnome-shell/vorlane-skellup@vorlaneskellup.org)
foreach(style module legacy)
  set(folder ${face_gnome_source})
  if(style STREQUAL "legacy")
    set(folder ${folder}/legacy)
  endif()
  # The folder is named after the UUID its metadata gives.
  file(READ ${folder}/metadata.json metadata)
  string(JSON uuid GET "${metadata}" uuid)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/metadata.json)
  install(FILES ${folder}/metadata.json ${folder}/extension.js
    DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/${uuid}
    COMPONENT gnome_extension)
endforeach()
