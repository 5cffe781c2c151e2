# cmake --install puts the GNOME Shell extension of one style where the
# shell looks for it, as a folder named after its UUID.
#   cmake -DBUILD=<build> -DWORK=<folder> -DSTYLE=<module|legacy> -P gnome_extension_install.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}"
  --component gnome_extension RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(folder "${WORK}/share/gnome-shell/extensions/vorlane-skellup@vorlaneskellup.org")
file(GLOB_RECURSE installed RELATIVE "${WORK}" "${WORK}/*")
list(SORT installed)
set(expected
  "share/gnome-shell/extensions/vorlane-skellup@vorlaneskellup.org/extension.js"
  "share/gnome-shell/extensions/vorlane-skellup@vorlaneskellup.org/metadata.json")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}")
endif()
file(READ "${folder}/metadata.json" metadata)
string(JSON uuid GET "${metadata}" uuid)
if(NOT uuid STREQUAL "vorlane-skellup@vorlaneskellup.org")
  message(FATAL_ERROR "the folder's name is not the extension's UUID ${uuid}")
endif()
file(READ "${folder}/extension.js" code)
string(JSON first GET "${metadata}" shell-version 0)
# The style matches the versions: modules from 45 on, the legacy before.
if(code MATCHES "\nexport default class" AND first LESS 45)
  message(FATAL_ERROR "a module-style extension for GNOME Shell ${first}")
endif()
if(code MATCHES "\nfunction init\\(" AND NOT first LESS 45)
  message(FATAL_ERROR "a legacy extension for GNOME Shell ${first}")
endif()
if(NOT (STYLE STREQUAL "module") EQUAL (first GREATER_EQUAL 45))
  message(FATAL_ERROR "style ${STYLE}, but GNOME Shell ${first} installed")
endif()
