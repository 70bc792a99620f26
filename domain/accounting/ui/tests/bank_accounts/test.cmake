set(TEST_LIBS domain_testing domain_persons Qt6::Sql)
