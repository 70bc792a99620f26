set(BENCH_LIBS agents_expimp domain_testing)
