# The agent with hold points in its import and export, started by the tests.
if(NOT TARGET payroll_agent_probe)
  add_executable(payroll_agent_probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cxx)
  set_target_properties(payroll_agent_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(payroll_agent_probe PRIVATE agents_expimp)
endif()
set(TEST_LIBS domain_testing)
add_compile_definitions(REFEKTA_PAYROLL_AGENT="${CMAKE_BINARY_DIR}/tests/payroll_agent_probe")
