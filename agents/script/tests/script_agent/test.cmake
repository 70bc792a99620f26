# The agent as the tests start it, built from the library.
if(NOT TARGET script_agent_probe)
  add_executable(script_agent_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cxx)
  set_target_properties(script_agent_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(script_agent_probe PRIVATE agents_script)
endif()
set(TEST_LIBS domain_testing)
add_compile_definitions(REFEKTA_SCRIPT_AGENT="${CMAKE_BINARY_DIR}/tests/script_agent_probe")
