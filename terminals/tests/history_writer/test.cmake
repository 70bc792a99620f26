set(TEST_LIBS terminals domain_testing drivers_zelt_simulator Qt6::Network Qt6::Sql)
set(TEST_ENV "REFEKTA_REAL_DRIVERS=${REFEKTA_DRIVER_DIR}")
