# The agent as the tests start it (the probe of the agent's tests).
include(${CMAKE_CURRENT_LIST_DIR}/../online_agent/test.cmake)
