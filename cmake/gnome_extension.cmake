# The GNOME Shell extensions that tell the Linux program where the pointer
# is on GNOME's Wayland sessions, installed where the shell looks for
# extensions of every user. GNOME 45 changed extensions to ES modules, which
# 43 and 44 can't load, and the other way round; a shell loads only an
# extension whose metadata lists its version. So both are installed, as two
# extensions with shell versions apart, and one package serves every shell
# from 43 to 51 whatever shell the machine that builds it has: the module
# style keeps the UUID, which stays enabled when GNOME is upgraded, and the
# legacy style (its metadata in the legacy/ folder) has one of its own.
include(GNUInstallDirs)

set(face_gnome_source ${CMAKE_SOURCE_DIR}/assets/gnome-shell/vorlane-skellup@vorlaneskellup.org)

# The legacy style's code is made from the module's, so that the two can't
# drift apart: the imports become imports.gi, the class is no longer
# exported, and init() hands the shell its object. A piece of the module
# that is no longer there stops the configuration rather than leave it in.
function(face_replace_in_extension from to)
  string(FIND "${code}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${face_gnome_source}/extension.js no longer has: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${code}")
  set(code "${replaced}" PARENT_SCOPE)
endfunction()

file(READ ${face_gnome_source}/extension.js code)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${face_gnome_source}/extension.js)
face_replace_in_extension(
  "// GNOME Shell 45 and later; for 43 and 44 the build makes the legacy form\n// of this file (cmake/gnome_extension.cmake).\n"
  "// GNOME Shell 43 and 44: made by the build (cmake/gnome_extension.cmake)\n// from the module style's extension.js, for 45 and later.\n")
face_replace_in_extension(
  "import GLib from 'gi://GLib';\nimport Gio from 'gi://Gio';\nimport Meta from 'gi://Meta';\nimport {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n"
  "const {GLib, Gio, Meta} = imports.gi;\n")
face_replace_in_extension("export default class VorlaneSkellupPointer extends Extension {"
  "class VorlaneSkellupPointer {")
string(APPEND code "\n// eslint-disable-next-line no-unused-vars\nfunction init() {\n    return new VorlaneSkellupPointer();\n}\n")
set(FACE_GNOME_LEGACY_CODE ${CMAKE_BINARY_DIR}/gnome-shell/legacy/extension.js)
file(WRITE ${FACE_GNOME_LEGACY_CODE} "${code}")

foreach(style module legacy)
  set(folder ${face_gnome_source})
  set(script ${face_gnome_source}/extension.js)
  if(style STREQUAL "legacy")
    set(folder ${folder}/legacy)
    set(script ${FACE_GNOME_LEGACY_CODE})
  endif()
  # The folder is named after the UUID its metadata gives.
  file(READ ${folder}/metadata.json metadata)
  string(JSON uuid GET "${metadata}" uuid)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/metadata.json)
  install(FILES ${folder}/metadata.json ${script}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/${uuid}
    COMPONENT gnome_extension)
endforeach()
