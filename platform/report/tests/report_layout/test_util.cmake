# The engine's test helper (fixture database, PDF page texts) as a library for
# the tests of the libraries over the engine.
if(NOT TARGET report_test_util)
  add_library(report_test_util STATIC ${CMAKE_SOURCE_DIR}/platform/report/tests/report_layout/ReportTestUtil.cpp)
  target_link_libraries(report_test_util PUBLIC platform_report Qt6::Sql refekta_test_qt)
  target_include_directories(report_test_util PUBLIC ${CMAKE_SOURCE_DIR}/platform/report/tests/report_layout)
  target_compile_definitions(report_test_util PRIVATE
    REFEKTA_TEST_DATA="${CMAKE_SOURCE_DIR}/platform/report/tests/report_layout")
endif()
