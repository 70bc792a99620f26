set(TEST_LIBS Qt6::Sql scheduler_manager)
