set(TEST_LIBS client domain_testing drivers_zelt_simulator Qt6::Network)
set(TEST_ENV "REFEKTA_REAL_DRIVERS=${REFEKTA_DRIVER_DIR}")
