set(BENCH_LIBS terminals_ui client domain_testing Qt6::Test)
# The screen reads its cards through the scripted driver, built here where
# the tests (and their copy of it) are off.
if(TARGET drivers_common_scripted)
  add_dependencies(bench_dispensing drivers_common_scripted)
  target_compile_definitions(bench_dispensing PRIVATE BENCH_DRIVER_DIR="${REFEKTA_STUB_DRIVER_DIR}")
else()
  refekta_driver_library(bench_dispensing_scripted OUTPUT_NAME Scripted_R DIRECTORY ${CMAKE_BINARY_DIR}/bench/drivers
    SOURCES ${CMAKE_SOURCE_DIR}/drivers/common/stub/ScriptedTerminalAPI.cpp LIBS drivers_common)
  add_dependencies(bench_dispensing bench_dispensing_scripted)
  target_compile_definitions(bench_dispensing PRIVATE BENCH_DRIVER_DIR="${CMAKE_BINARY_DIR}/bench/drivers")
endif()
