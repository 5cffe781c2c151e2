# cmake --install puts the GNOME Shell extensions where the shell looks for
# them, each in a folder named after its UUID: one a shell of every version
# from 43 to 51 loads (its metadata lists the version, and its style is the
# one that version loads: ES modules from 45 on, the legacy imports before),
# and none that two load.
#   cmake -DBUILD=<build> -DWORK=<folder> -P gnome_extension_install.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}"
  --component gnome_extension RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(extensions "${WORK}/share/gnome-shell/extensions")
file(GLOB_RECURSE installed RELATIVE "${extensions}" "${extensions}/*")
list(SORT installed)
set(expected
  "vorlane-skellup-legacy@vorlaneskellup.org/extension.js"
  "vorlane-skellup-legacy@vorlaneskellup.org/metadata.json"
  "vorlane-skellup@vorlaneskellup.org/extension.js"
  "vorlane-skellup@vorlaneskellup.org/metadata.json")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}")
endif()

# The UUID of each shell version's extension, "" where none serves it.
foreach(version RANGE 43 51)
  set(loads_${version} "")
endforeach()
foreach(uuid vorlane-skellup@vorlaneskellup.org vorlane-skellup-legacy@vorlaneskellup.org)
  file(READ "${extensions}/${uuid}/metadata.json" metadata)
  string(JSON named GET "${metadata}" uuid)
  if(NOT named STREQUAL uuid)
    message(FATAL_ERROR "the folder ${uuid} holds the extension ${named}")
  endif()
  file(READ "${extensions}/${uuid}/extension.js" code)
  set(module NO)
  if(code MATCHES "\nexport default class")
    set(module YES)
  elseif(NOT code MATCHES "\nfunction init\\(")
    message(FATAL_ERROR "${uuid}: neither a module nor a legacy extension")
  endif()
  string(JSON count LENGTH "${metadata}" shell-version)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON version GET "${metadata}" shell-version ${i})
    if((module AND version LESS 45) OR (NOT module AND version GREATER_EQUAL 45))
      message(FATAL_ERROR "${uuid}: its style (module: ${module}) is not what GNOME Shell ${version} loads")
    endif()
    if(NOT loads_${version} STREQUAL "")
      message(FATAL_ERROR "GNOME Shell ${version} would load ${loads_${version}} and ${uuid}")
    endif()
    set(loads_${version} ${uuid})
  endforeach()
endforeach()
foreach(version RANGE 43 51)
  if(loads_${version} STREQUAL "")
    message(FATAL_ERROR "no extension for GNOME Shell ${version}")
  endif()
endforeach()
