set(BENCH_LIBS platform_report_data)
