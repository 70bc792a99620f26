set(TEST_LIBS scripting)
