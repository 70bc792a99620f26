set(TEST_LIBS platform_script_data)
