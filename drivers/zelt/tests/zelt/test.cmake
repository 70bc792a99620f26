set(TEST_LIBS drivers_zelt_simulator)
