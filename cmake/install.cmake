# Installing and packaging. The Linux program goes under the GNU install
# folders with its desktop entry, icons, AppStream metainfo and manual page,
# and CPack makes a Debian package of it; the Windows program goes into a
# zip with a short text on using it. tools/package makes both.
include(GNUInstallDirs)
set(FACE_APP_ID org.vorlaneskellup.VorlaneSkellup)
set(CPACK_PACKAGE_VENDOR "The Vorlane Skellup developers")
# The project has no published address. A Debian maintainer needs one, so
# it is on the reserved top-level domain "invalid", which no one can own
# and no mail reaches.
set(FACE_CONTACT "The Vorlane Skellup developers <none@vorlaneskellup.invalid>")
set(CPACK_PACKAGE_CONTACT ${FACE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "face on the desktop whose eyes follow the mouse pointer")
set(CPACK_OUTPUT_FILE_PREFIX packages)

if(WIN32)
  install(PROGRAMS ${FACE_PROGRAM} DESTINATION .)
  install(FILES assets/windows/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME VorlaneSkellup-${PROJECT_VERSION}-windows-x86)
else()
  set(FACE_PACKAGE vorlane-skellup)
  set(linux ${CMAKE_CURRENT_SOURCE_DIR}/assets/linux)
  install(TARGETS VorlaneSkellup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${linux}/${FACE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${linux}/${FACE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${linux}/icons/${size}x${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${FACE_APP_ID}.png)
  endforeach()
  # gzip -n: no name or time in the header, so the files are the same on
  # every build.
  set(packed ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  file(MAKE_DIRECTORY ${packed})
  foreach(file VorlaneSkellup.1 changelog)
    execute_process(COMMAND gzip -9nc INPUT_FILE ${linux}/${file} OUTPUT_FILE ${packed}/${file}.gz
      COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${linux}/${file})
  endforeach()
  install(FILES ${packed}/VorlaneSkellup.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${linux}/copyright ${packed}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${FACE_PACKAGE})
  # The GNOME Shell extension, where GNOME on Wayland needs one, installs
  # here: ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/<its uuid>/.

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${FACE_PACKAGE})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: the libraries the program links, as dpkg-shlibdeps finds them
  # (libc6, libx11-6, libxext6). libXrandr is loaded only where present.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libxrandr2)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A cartoon face floats over the desktop in a borderless window that stays
above other windows and is cut to the outline of the face. Its eyes look
towards the mouse pointer wherever it is on the screen. Drag it with the
left mouse button; a double-click keeps its position and closes it.")
endif()
include(CPack)
