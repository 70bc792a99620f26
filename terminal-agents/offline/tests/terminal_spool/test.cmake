# The kill tests copy the agent and the scripted driver into folders of their own.
set(TEST_LIBS terminal_agents_offline_testsupport foundation_ui)
add_compile_definitions(REFEKTA_TERMINAL_AGENT="${CMAKE_BINARY_DIR}/bin/Refekta_Agent_Terminal"
  REFEKTA_SCRIPTED_DRIVER="${REFEKTA_STUB_DRIVER_DIR}/libScripted_R.so")
