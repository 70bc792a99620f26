set(TEST_LIBS client domain_testing)
