# Build conventions shared by every folder.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Relative paths under the source tree let clones in other folders share the cache.
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# mold links the many sanitizer-instrumented test programs several times faster
# than the default linker.
find_program(REFEKTA_MOLD mold)
if(REFEKTA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(REFEKTA_DRIVER_DIR ${CMAKE_BINARY_DIR}/bin/drivers)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
add_compile_definitions(QT_NO_KEYWORDS_DEPRECATED QT_NO_CAST_FROM_BYTEARRAY)

if(REFEKTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(REFEKTA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set(REFEKTA_PCH ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
set(REFEKTA_PCH_GUI ${CMAKE_SOURCE_DIR}/cmake/pch_gui.h)
set(REFEKTA_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  # A crashing test must end at once: Qt Test's stack dump attaches a debugger,
  # which can hang a traced process until the time-out.
  "QTEST_DISABLE_STACK_DUMP=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0")

# Target name of a folder: "drivers/skalda-editor" -> "drivers_skalda_editor".
function(refekta_folder_target out folder)
  string(REPLACE "/" "_" name "${folder}")
  string(REPLACE "-" "_" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Ninja reruns moc only when a header it saw last time changed, so a header
# that a glob newly found would never be moc'ed in an existing build folder.
# When the source list of a target changes, drop its moc stamp.
function(refekta_autogen_on_new_sources target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  list(SORT sources)
  string(SHA1 digest "${sources}")
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL digest)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${digest}")
  endif()
endfunction()

# refekta_library(<target> [SHARED] [STATIC] [GUI] [NO_TESTS] [SOURCES ...] [LIBS ...])
# STATIC marks a driver frame, which every driver library must carry inside
# itself to export the contract: where REFEKTA_SHARED_LIBS makes the libraries
# shared, the frame is also built as the static <target>_frame for the drivers.
# Without SOURCES every .cpp and .h of the folder (not below it) is built.
# Tests: each tests/<area>/tst_*.cpp becomes one test program, labelled <area>
# (see refekta_add_tests); an optional tests/<area>/test.cmake may set
# TEST_LIBS, TEST_ENV and TEST_SEPARATE.
function(refekta_library target)
  cmake_parse_arguments(ARG "SHARED;STATIC;GUI;NO_TESTS" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(ARG_SHARED)
    add_library(${target} SHARED ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${REFEKTA_DRIVER_DIR} INSTALL_RPATH ""
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  elseif(REFEKTA_SHARED_LIBS)
    add_library(${target} SHARED ${ARG_SOURCES})
    # The installed libraries find each other in their own folder: a
    # program's run path does not reach the libraries its libraries need.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    if(ARG_STATIC)
      # The programs share the library; each driver library carries a static
      # copy of its own (${target}_frame), hidden behind its export list.
      set(frame_libs)
      foreach(l IN LISTS ARG_LIBS)
        if(TARGET ${l}_frame)
          list(APPEND frame_libs ${l}_frame)
        else()
          list(APPEND frame_libs ${l})
        endif()
      endforeach()
      add_library(${target}_frame STATIC ${ARG_SOURCES})
      target_include_directories(${target}_frame PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(${target}_frame PUBLIC Qt6::Core ${frame_libs})
      target_precompile_headers(${target}_frame PRIVATE ${REFEKTA_PCH})
    endif()
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_LIBS})
  refekta_autogen_on_new_sources(${target} "${ARG_SOURCES}")
  if(ARG_GUI)
    target_link_libraries(${target} PUBLIC Qt6::Gui Qt6::Widgets)
    target_precompile_headers(${target} PRIVATE ${REFEKTA_PCH_GUI})
  else()
    target_precompile_headers(${target} PRIVATE ${REFEKTA_PCH})
  endif()
  if(NOT ARG_SHARED)
    set_property(GLOBAL APPEND PROPERTY REFEKTA_LIBRARIES ${target})
  endif()
  if(REFEKTA_TESTS AND NOT ARG_NO_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    refekta_add_tests(${target})
  endif()
endfunction()

# Every test program and fuzz replay compiles against one precompiled header
# (REUSE_FROM). GCC uses a precompiled header only where the macros it saw are
# defined alike, so all of them get the same Qt modules and none gets Qt Test's
# per-folder QT_TESTCASE_* macros (no test finds its data through them).
# Test-support libraries link refekta_test_qt, never Qt6::Test itself.
add_library(refekta_test_qt INTERFACE)
target_link_libraries(refekta_test_qt INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql Qt6::Network $<LINK_ONLY:Qt6::Test>)
target_include_directories(refekta_test_qt SYSTEM INTERFACE
  $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(refekta_test_qt INTERFACE QT_TESTLIB_LIB)
if(REFEKTA_TESTS)
  add_library(refekta_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_test.cpp)
  target_link_libraries(refekta_test_pch PRIVATE refekta_test_qt)
  target_precompile_headers(refekta_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_test.h)
endif()

# refekta_test_target(<target>): the Qt modules and precompiled header of a
# test program, fuzz replay or test helper library.
function(refekta_test_target name)
  target_link_libraries(${name} PRIVATE refekta_test_qt)
  target_precompile_headers(${name} REUSE_FROM refekta_test_pch)
endfunction()

# The test programs of one area share one executable (one link, the area's
# helpers compiled once): tests_<library>_<area>, hard-linked under each
# program's name, which picks the program (cmake/test_programs.h). Each
# program stays its own ctest entry and target with its own name and the
# area's label. A program that must keep an executable of its own (one
# whose classes clash with another file's of the area) is listed by file name
# in TEST_SEPARATE of the area's test.cmake.
function(refekta_add_tests target)
  file(GLOB areas LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  foreach(areaDir IN LISTS areas)
    if(NOT IS_DIRECTORY ${areaDir})
      continue()
    endif()
    get_filename_component(area ${areaDir} NAME)
    set(TEST_LIBS)
    set(TEST_ENV)
    set(TEST_SEPARATE)
    if(EXISTS ${areaDir}/test.cmake)
      include(${areaDir}/test.cmake)
    endif()
    file(GLOB helpers CONFIGURE_DEPENDS ${areaDir}/*.cpp ${areaDir}/*.h)
    list(FILTER helpers EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
    file(GLOB tests CONFIGURE_DEPENDS ${areaDir}/tst_*.cpp)
    set(shared)
    set(separate)
    foreach(src IN LISTS tests)
      get_filename_component(name ${src} NAME_WE)
      if(name IN_LIST TEST_SEPARATE)
        list(APPEND separate ${src})
      else()
        list(APPEND shared ${src})
      endif()
    endforeach()
    list(LENGTH shared count)
    if(count LESS 2)
      list(APPEND separate ${shared})
      set(shared)
    endif()
    foreach(src IN LISTS separate)
      get_filename_component(name ${src} NAME_WE)
      _refekta_test_executable(${name} "${src};${helpers}")
      add_test(NAME ${name} COMMAND ${name})
      _refekta_test_properties(${name})
    endforeach()
    if(shared)
      refekta_folder_target(exe "tests_${target}_${area}")
      set(table "")
      set(declarations "")
      foreach(src IN LISTS shared)
        get_filename_component(name ${src} NAME_WE)
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS main=refekta_main_${name})
        string(APPEND declarations "int refekta_main_${name}(int, char**);\n")
        string(APPEND table "    { \"${name}\", refekta_main_${name} },\n")
      endforeach()
      set(main_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_main.cpp)
      file(CONFIGURE OUTPUT ${main_file} CONTENT "// Generated by refekta_add_tests.
#include \"${CMAKE_SOURCE_DIR}/cmake/test_programs.h\"
${declarations}
static const RefektaTestProgram kPrograms[] = {
${table}};

int main(int argc, char** argv)
{
    return refektaRunTestProgram(kPrograms, argc, argv);
}
")
      # Needs nothing of the precompiled header, whose loading would cost more.
      set_source_files_properties(${main_file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      _refekta_test_executable(${exe} "${shared};${helpers};${main_file}")
      foreach(src IN LISTS shared)
        get_filename_component(name ${src} NAME_WE)
        # The program's own name links to the executable, and a target of
        # that name builds it (and takes the dependencies given to it).
        set(link ${CMAKE_BINARY_DIR}/tests/${name})
        add_custom_command(TARGET ${exe} POST_BUILD
          COMMAND ${CMAKE_COMMAND} -E rm -f ${link}
          COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${exe}> ${link}
          VERBATIM)
        add_custom_target(${name} ALL)
        add_dependencies(${name} ${exe})
        add_test(NAME ${name} COMMAND ${link})
        _refekta_test_properties(${name})
      endforeach()
    endif()
  endforeach()
endfunction()

# Uses the variables of refekta_add_tests' loop (target, areaDir, TEST_LIBS).
macro(_refekta_test_executable exe sources)
  add_executable(${exe} ${sources})
  refekta_autogen_on_new_sources(${exe} "${sources}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${exe} PRIVATE ${target} ${TEST_LIBS})
  refekta_test_target(${exe})
  target_compile_definitions(${exe} PRIVATE
    REFEKTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" REFEKTA_TEST_DATA="${areaDir}")
endmacro()

macro(_refekta_test_properties name)
  set_tests_properties(${name} PROPERTIES
    LABELS "${area}" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${REFEKTA_SANITIZER_ENV};${TEST_ENV}")
endmacro()

# refekta_program(<name> SOURCES ... LIBS ... [GUI])
function(refekta_program name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY REFEKTA_PROGRAMS ${name})
endfunction()

# Called at the end of the top-level CMakeLists.txt, once every target exists.
# AUTOMOC costs a moc step and a compiled unit per target even where nothing
# needs moc, so it stays on only for targets with a Q_OBJECT, Q_GADGET or
# Q_NAMESPACE in their sources (or in the header beside a listed .cpp); those
# run moc through cmake/moc.sh.in, which keeps it out of the system headers.
function(refekta_finish)
  get_target_property(_real_moc Qt6::moc IMPORTED_LOCATION)
  set(REFEKTA_REAL_MOC ${_real_moc})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.sh.in ${CMAKE_BINARY_DIR}/refekta_moc.sh @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(_automoc ${_t} AUTOMOC)
      if(NOT _automoc)
        continue()
      endif()
      get_target_property(_srcdir ${_t} SOURCE_DIR)
      get_target_property(_sources ${_t} SOURCES)
      set(_needs_moc OFF)
      set(_moc_headers OFF)
      foreach(_src IN LISTS _sources)
        if(_src MATCHES "\\$<")
          set(_needs_moc ON) # cannot look inside; leave it to AUTOMOC
          set(_moc_headers ON)
          break()
        endif()
        cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY ${_srcdir})
        set(_candidates ${_src})
        if(_src MATCHES "\\.(cpp|cxx|cc)$")
          string(REGEX REPLACE "\\.[^.]+$" ".h" _header ${_src})
          list(APPEND _candidates ${_header})
        endif()
        foreach(_file IN LISTS _candidates)
          if(EXISTS ${_file} AND NOT IS_DIRECTORY ${_file})
            file(STRINGS ${_file} _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
            if(_hits)
              set(_needs_moc ON)
              if(NOT _file MATCHES "\\.(cpp|cxx|cc)$")
                set(_moc_headers ON)
              endif()
            endif()
          endif()
        endforeach()
        if(_moc_headers)
          break()
        endif()
      endforeach()
      if(_needs_moc)
        set_target_properties(${_t} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/refekta_moc.sh)
        if(NOT _moc_headers)
          # Only .cpp files need moc, and they include their own output: the
          # generated unit is empty and would only load the precompiled header.
          get_target_property(_bindir ${_t} BINARY_DIR)
          set_source_files_properties(${_bindir}/${_t}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${_t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      else()
        set_target_properties(${_t} PROPERTIES AUTOMOC OFF)
      endif()
    endforeach()
  endwhile()
endfunction()
