# The form the list is checked inside of; the library itself stays without it.
set(TEST_LIBS foundation_ui)
