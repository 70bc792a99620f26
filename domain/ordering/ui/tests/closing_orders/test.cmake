# Two recording agents under the names the closing of orders starts, in a
# folder of their own that the test makes the program's folder.
foreach(_agent Terminal Processing)
  if(NOT TARGET closing_orders_agent_${_agent})
    add_executable(closing_orders_agent_${_agent} ${CMAKE_CURRENT_LIST_DIR}/recording_agent_main.cxx)
    set_target_properties(closing_orders_agent_${_agent} PROPERTIES
      OUTPUT_NAME Refekta_Agent_${_agent}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/closing_orders_agents)
    target_link_libraries(closing_orders_agent_${_agent} PRIVATE agents_framework)
  endif()
endforeach()
set(TEST_LIBS domain_testing)
add_compile_definitions(REFEKTA_CLOSING_AGENTS_DIR="${CMAKE_BINARY_DIR}/tests/closing_orders_agents")
