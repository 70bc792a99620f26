# The kill tests copy the agent and its drivers into folders of their own.
set(TEST_LIBS terminal_agents_offline_testsupport foundation_ui drivers_zelt_simulator)
add_compile_definitions(REFEKTA_TERMINAL_AGENT="${CMAKE_BINARY_DIR}/bin/Refekta_Agent_Terminal"
  REFEKTA_SCRIPTED_DRIVER="${REFEKTA_STUB_DRIVER_DIR}/libScripted_R.so"
  REFEKTA_ZELT_DRIVER="${REFEKTA_DRIVER_DIR}/libZelt_R.so")
