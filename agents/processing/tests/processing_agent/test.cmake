# The agent with a seam that holds one settlement, started by the tests.
if(NOT TARGET processing_agent_probe)
  add_executable(processing_agent_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cxx)
  set_target_properties(processing_agent_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(processing_agent_probe PRIVATE agents_processing)
endif()
set(TEST_LIBS domain_testing)
add_compile_definitions(REFEKTA_PROCESSING_AGENT="${CMAKE_BINARY_DIR}/tests/processing_agent_probe")
