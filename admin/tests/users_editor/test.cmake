set(TEST_LIBS Qt6::Sql)
