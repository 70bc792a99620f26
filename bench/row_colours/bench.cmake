set(BENCH_LIBS frame)
