set(TEST_LIBS drivers_common_harness)
