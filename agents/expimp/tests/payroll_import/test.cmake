set(TEST_LIBS domain_testing)
