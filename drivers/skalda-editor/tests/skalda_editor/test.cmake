set(TEST_LIBS drivers_skalda_simulator Qt6::Network)
set(TEST_ENV "SKALDA_PE_LIBRARY=${REFEKTA_STUB_DRIVER_DIR}/ParamsEd/libSkalda_PE_R.so")
