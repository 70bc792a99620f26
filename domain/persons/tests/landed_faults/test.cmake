set(TEST_LIBS client domain_testing Qt6::Sql)
