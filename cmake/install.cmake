# What `cmake --install` puts on a Linux desktop, and the Debian package built
# from it with cpack. Included from the top level once the programs exist.

if(TARGET stagesim)
  install(TARGETS stagesim RUNTIME DESTINATION bin)
endif()

if(NOT UNIX OR APPLE)
  return()
endif()

set(KVT_RES ${CMAKE_SOURCE_DIR}/resources)
install(FILES ${KVT_RES}/stagectrl.desktop DESTINATION share/applications)
install(FILES ${KVT_RES}/stagectrl.metainfo.xml DESTINATION share/metainfo
        RENAME io.github.stagectrl.stagectrl.metainfo.xml)
# The window's own icon is compiled in; the theme's copies serve menus, docks
# and task switchers at their own sizes.
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${KVT_RES}/icons/stagectrl_${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME stagectrl.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stagectrl)
set(CPACK_PACKAGE_VENDOR StageCtrl)
set(CPACK_PACKAGE_CONTACT "StageCtrl maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control panel for motorized positioning stages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Drives translation, rotation and lift stages and a motorized aperture through\n\
up to fifteen stepper-motor controllers on one RS-232 line at 9600 baud.\n\
The panel (stagectrl) has a Chinese interface; stagectl drives the same\n\
panel from scripts and stagesim serves a simulated bus on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the programs link, found by dpkg-shlibdeps, and the font that
# draws the Chinese interface.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
include(CPack)
