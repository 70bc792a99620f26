# The agent as the tests start it: the clock and the connection tester's
# interval come from the environment.
if(NOT TARGET online_agent_probe)
  add_executable(online_agent_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cxx)
  set_target_properties(online_agent_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(online_agent_probe PRIVATE terminal_agents_online)
endif()
set(TEST_LIBS terminal_agents_online_simulator domain_testing SQLite::SQLite3)
add_compile_definitions(REFEKTA_ONLINE_AGENT="${CMAKE_BINARY_DIR}/tests/online_agent_probe")
