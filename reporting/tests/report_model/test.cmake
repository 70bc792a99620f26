set(TEST_LIBS Qt6::Sql domain_testing)
