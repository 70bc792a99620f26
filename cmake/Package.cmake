# `cpack -G DEB` in the build folder: one package of the whole suite. The
# programs find their folders relative to the prefix the build was configured
# with, so the package installs under that prefix (configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package of the distribution's layout).
set(CPACK_PACKAGE_NAME refekta)
set(REFEKTA_PACKAGE_GROUP refekta)
set(CPACK_PACKAGE_VENDOR "Tarnel")
set(CPACK_PACKAGE_CONTACT "Tarnel <podpora@tarnel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Canteen management suite: client, scheduler service, agents and terminal drivers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The configuration folder and the common data folder are absolute paths.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The drivers are loaded by the programs and leave the sanitizer runtime's
# symbols to them in a sanitizer build.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin/drivers)
configure_file(${CMAKE_SOURCE_DIR}/tools/debian/postinst.in ${CMAKE_BINARY_DIR}/debian/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
