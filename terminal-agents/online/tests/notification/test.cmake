# The agent as the tests start it (the probe of the agent's tests), and the
# fake notification server.
include(${CMAKE_CURRENT_LIST_DIR}/../online_agent/test.cmake)
list(APPEND TEST_LIBS terminal_agents_notification Qt6::Network)
