set(TEST_LIBS terminals domain_testing)
