# The expression hook is filled with the script engine's expression mode.
set(TEST_LIBS platform_script)
