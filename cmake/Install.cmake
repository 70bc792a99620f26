# `cmake --install`: every program, the driver libraries, the shipped files,
# the desktop entries and the service's unit, in the GNU install directories
# (cmake/InstallDirs.cmake); `cpack -G DEB` packs the same tree.

# Programs that only the build and the developers run.
set(REFEKTA_BUILD_TOOLS sdfgen report-render pascal-run)

get_property(_programs GLOBAL PROPERTY REFEKTA_PROGRAMS)
list(REMOVE_ITEM _programs ${REFEKTA_BUILD_TOOLS})
set(REFEKTA_INSTALLED_TARGETS ${_programs})
install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every library built into the drivers folder (the drivers, and their
# parameter editors below it), wherever its folder defines it.
function(refekta_collect_driver_libraries out dir)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(output ${t} LIBRARY_OUTPUT_DIRECTORY)
      if(output AND (output STREQUAL REFEKTA_DRIVER_DIR OR output MATCHES "^${REFEKTA_DRIVER_DIR}/"))
        list(APPEND found ${t})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    refekta_collect_driver_libraries(below ${sub})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
refekta_collect_driver_libraries(_drivers ${CMAKE_SOURCE_DIR})
foreach(t IN LISTS _drivers)
  get_target_property(output ${t} LIBRARY_OUTPUT_DIRECTORY)
  file(RELATIVE_PATH below ${REFEKTA_DRIVER_DIR} ${output})
  install(TARGETS ${t} LIBRARY DESTINATION ${REFEKTA_INSTALL_DRIVERDIR}/${below} NAMELINK_SKIP)
  list(APPEND REFEKTA_INSTALLED_TARGETS ${t})
endforeach()

# A build whose own libraries are shared (REFEKTA_SHARED_LIBS) installs them
# in the suite's library folder, where the installed programs and drivers look
# first ($ORIGIN): nothing of the build tree is needed after the install.
if(REFEKTA_SHARED_LIBS)
  get_property(_libraries GLOBAL PROPERTY REFEKTA_LIBRARIES)
  install(TARGETS ${_libraries} LIBRARY DESTINATION ${REFEKTA_INSTALL_LIBDIR})
  list(APPEND REFEKTA_INSTALLED_TARGETS ${_libraries})
endif()

# What the build writes beside the programs and they read as shipped:
# the structure file, the translations, and, when the build makes them, the
# reports file, the version notes and the help.
set(_bin ${CMAKE_BINARY_DIR}/bin)
install(FILES ${_bin}/REFEKTA.sdf DESTINATION ${REFEKTA_INSTALL_DATADIR})
install(FILES ${_bin}/REFEKTA.rdf ${_bin}/REFEKTA.VER DESTINATION ${REFEKTA_INSTALL_DATADIR} OPTIONAL)
install(DIRECTORY ${_bin}/locale ${_bin}/help DESTINATION ${REFEKTA_INSTALL_DATADIR} OPTIONAL)
list(APPEND REFEKTA_INSTALLED_TARGETS refekta_sdf catalogues)

# The desktop entries and their icons (freedesktop: applications/ and the
# hicolor theme).
install(FILES ${CMAKE_SOURCE_DIR}/tools/desktop/refekta.desktop
  ${CMAKE_SOURCE_DIR}/tools/desktop/refekta-service-manager.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/tools/desktop/refekta.svg
  ${CMAKE_SOURCE_DIR}/tools/desktop/refekta-service-manager.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The suite's configuration folder, writable by the group of the users who
# run the client, as the common data folder (client/settings).
install(CODE "
  set(folder \"\$ENV{DESTDIR}${REFEKTA_INSTALL_FULL_CONFIGDIR}\")
  file(MAKE_DIRECTORY \"\${folder}\")
  if(NOT \"${REFEKTA_SETTINGS_GROUP}\" STREQUAL \"\")
    execute_process(COMMAND chgrp \"${REFEKTA_SETTINGS_GROUP}\" \"\${folder}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"The folder \${folder} cannot be given to the group ${REFEKTA_SETTINGS_GROUP}.\")
    endif()
    file(CHMOD \"\${folder}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE SETGID)
  endif()
" COMPONENT configuration_folder)

# The service's systemd unit is the text the installed service writes for
# itself with --install; it names the program at its final place, not under
# a staging DESTDIR. The package starts no service: an administrator enables it.
set(REFEKTA_SERVICE_USER "refekta" CACHE STRING "User the scheduler service runs as")
set(REFEKTA_SYSTEMD_UNITDIR "lib/systemd/system" CACHE STRING "Folder of systemd units below the prefix")
if(TARGET Refekta_Service)
  install(CODE "
    set(program \"${CMAKE_INSTALL_FULL_BINDIR}/Refekta_Service\")
    set(unitDir \"\$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${REFEKTA_SYSTEMD_UNITDIR}\")
    set(scratch \"${CMAKE_BINARY_DIR}/service-unit\")
    file(REMOVE_RECURSE \"\${scratch}\")
    file(MAKE_DIRECTORY \"\${scratch}\")
    execute_process(COMMAND \${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
        \"\$ENV{DESTDIR}\${program}\" --install --user \"${REFEKTA_SERVICE_USER}\" --unit-dir \"\${scratch}\"
      RESULT_VARIABLE failed OUTPUT_QUIET)
    if(failed)
      message(FATAL_ERROR \"Refekta_Service --install failed.\")
    endif()
    file(GLOB units \"\${scratch}/*.service\")
    foreach(unit IN LISTS units)
      file(READ \"\${unit}\" text)
      string(REPLACE \"\\\"\$ENV{DESTDIR}\${program}\\\"\" \"\\\"\${program}\\\"\" text \"\${text}\")
      string(FIND \"\${text}\" \"ExecStart=\\\"\${program}\\\" \" at)
      if(at LESS 0)
        message(FATAL_ERROR \"The unit \${unit} does not name \${program}.\")
      endif()
      get_filename_component(name \"\${unit}\" NAME)
      file(MAKE_DIRECTORY \"\${unitDir}\")
      file(WRITE \"\${unitDir}/\${name}\" \"\${text}\")
      message(STATUS \"Installing: \${unitDir}/\${name}\")
    endforeach()
  ")
endif()

include(cmake/Package.cmake)

# The installation test installs this build under a staging folder.
if(TARGET tst_installation)
  add_dependencies(tst_installation ${REFEKTA_INSTALLED_TARGETS})
  target_compile_definitions(tst_installation PRIVATE
    REFEKTA_BINARY_DIR="${CMAKE_BINARY_DIR}" REFEKTA_CMAKE_COMMAND="${CMAKE_COMMAND}"
    REFEKTA_INSTALL_TEST_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}"
    REFEKTA_INSTALL_TEST_DATADIR="${CMAKE_INSTALL_FULL_DATADIR}/refekta"
    REFEKTA_INSTALL_TEST_SHAREDIR="${CMAKE_INSTALL_FULL_DATADIR}"
    REFEKTA_INSTALL_TEST_DRIVERDIR="${CMAKE_INSTALL_FULL_LIBDIR}/refekta/drivers"
    REFEKTA_INSTALL_TEST_CONFIGDIR="${REFEKTA_INSTALL_FULL_CONFIGDIR}"
    REFEKTA_INSTALL_TEST_UNITDIR="${CMAKE_INSTALL_PREFIX}/${REFEKTA_SYSTEMD_UNITDIR}")
endif()
