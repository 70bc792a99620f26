set(TEST_LIBS domain_testing Qt6::Sql)
