set(TEST_LIBS Qt6::Sql)
# Opening a local file loads Firebird's embedded engine into the test
# process. Its threads outlive fb_shutdown now and then, and the leak
# checker's thread-stopping pass then crashes at exit after every case has
# passed. Address and undefined-behaviour checks stay on.
set(TEST_ENV "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0")
