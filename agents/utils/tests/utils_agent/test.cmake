# The agent as the tests start it, built from the library.
if(NOT TARGET utils_agent_probe)
  add_executable(utils_agent_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cxx)
  set_target_properties(utils_agent_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(utils_agent_probe PRIVATE agents_utils)
endif()
set(TEST_LIBS domain_testing)
add_compile_definitions(REFEKTA_UTILS_AGENT="${CMAKE_BINARY_DIR}/tests/utils_agent_probe")
