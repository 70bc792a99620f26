# A small agent program on the notificator, started by the launcher tests.
if(NOT TARGET test_agent)
  add_executable(test_agent ${CMAKE_CURRENT_LIST_DIR}/test_agent_main.cxx)
  set_target_properties(test_agent PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_agent PRIVATE agents_framework)
endif()
set(TEST_LIBS Qt6::Widgets)
add_compile_definitions(REFEKTA_TEST_AGENT_DIR="${CMAKE_BINARY_DIR}/tests")
