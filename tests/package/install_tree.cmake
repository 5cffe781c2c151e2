# Installs the build BUILD under TREE as into /usr and checks that each file
# lands in its GNU install folder.
file(REMOVE_RECURSE ${TREE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${TREE}
  ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(id org.vorlaneskellup.VorlaneSkellup)
set(files bin/VorlaneSkellup share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
  share/man/man1/VorlaneSkellup.1.gz)
foreach(size 16 32 48 64 128 256)
  list(APPEND files share/icons/hicolor/${size}x${size}/apps/${id}.png)
endforeach()
foreach(file IN LISTS files)
  if(NOT EXISTS ${TREE}/usr/${file})
    message(FATAL_ERROR "cmake --install put no /usr/${file}")
  endif()
endforeach()
