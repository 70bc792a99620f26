# The sample agent that the framework tests copy and start.
if(NOT TARGET sample_agent)
  add_executable(sample_agent ${CMAKE_CURRENT_LIST_DIR}/sample_agent_main.cxx)
  set_target_properties(sample_agent PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(sample_agent PRIVATE agents_framework)
endif()
add_compile_definitions(REFEKTA_SAMPLE_AGENT="${CMAKE_BINARY_DIR}/tests/sample_agent")
