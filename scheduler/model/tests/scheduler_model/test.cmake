add_compile_definitions(SCHEDULER_TEST_AGENT_DIR="${CMAKE_BINARY_DIR}/tests/scheduler")
