set(TEST_LIBS frame platform_report database)
