set(TEST_LIBS terminals drivers_skalda_simulator Qt6::Network)
set(TEST_ENV "REFEKTA_REAL_DRIVERS=${REFEKTA_DRIVER_DIR}")
