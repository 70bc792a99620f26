set(TEST_LIBS domain_testing SQLite::SQLite3)
