set(BENCH_LIBS domain_ordering_ui domain_testing Qt6::Sql)
