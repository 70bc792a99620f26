set(TEST_LIBS Qt6::Sql SQLite::SQLite3)
