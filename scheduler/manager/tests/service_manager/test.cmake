set(TEST_LIBS scheduler_testsupport)
