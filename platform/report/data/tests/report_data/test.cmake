include(${CMAKE_SOURCE_DIR}/platform/report/tests/report_layout/test_util.cmake)
# The expression hook is filled with the script engine's expression mode.
set(TEST_LIBS report_test_util platform_script)
