set(TEST_LIBS drivers_common_harness drivers_skalda_simulator Qt6::Network)
set(TEST_ENV "SKALDA_R_LIBRARY=${REFEKTA_DRIVER_DIR}/libSkalda_R.so")
