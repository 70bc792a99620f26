set(BENCH_LIBS client)
