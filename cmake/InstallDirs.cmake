# The install tree follows the GNU install directories. The programs find
# their files from their own folder (platform/os/OsInstallation), so each
# folder is handed to them relative to the binary folder.
include(GNUInstallDirs)

set(REFEKTA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/refekta)
set(REFEKTA_INSTALL_DRIVERDIR ${CMAKE_INSTALL_LIBDIR}/refekta/drivers)
set(REFEKTA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/refekta)
if(REFEKTA_SHARED_LIBS)
  # Only the programs carry the path: they name every library of ours they
  # need, so a library's own dependencies are loaded before it asks for them.
  file(RELATIVE_PATH _lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/refekta)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${_lib_from_bin}")
endif()
# Absolute: for the /usr prefix the configuration is /etc/refekta, not /usr/etc.
set(REFEKTA_INSTALL_FULL_CONFIGDIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/refekta)

file(RELATIVE_PATH REFEKTA_INSTALL_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/refekta)
file(RELATIVE_PATH REFEKTA_INSTALL_DRIVERS_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/refekta/drivers)
file(RELATIVE_PATH REFEKTA_INSTALL_CONFIG_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${REFEKTA_INSTALL_FULL_CONFIGDIR})
