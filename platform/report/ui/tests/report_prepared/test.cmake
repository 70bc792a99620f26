include(${CMAKE_SOURCE_DIR}/platform/report/tests/report_layout/test_util.cmake)
set(TEST_LIBS report_test_util platform_report_script)
