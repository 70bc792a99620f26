# The stale-handle table covers the data classes too.
set(TEST_LIBS platform_script_data)
