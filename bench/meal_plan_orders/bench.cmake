set(BENCH_LIBS domain_ordering domain_testing)
