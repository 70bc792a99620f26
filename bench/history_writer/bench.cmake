set(BENCH_LIBS terminals domain_testing)
