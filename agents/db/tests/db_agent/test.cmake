# The agent as the tests start it, built from the library.
if(NOT TARGET db_agent_probe)
  add_executable(db_agent_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cxx)
  set_target_properties(db_agent_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(db_agent_probe PRIVATE agents_db)
endif()
set(TEST_LIBS domain_testing)
add_compile_definitions(REFEKTA_DB_AGENT="${CMAKE_BINARY_DIR}/tests/db_agent_probe")
