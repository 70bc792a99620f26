set(TEST_LIBS Qt6::Widgets Qt6::Sql)
