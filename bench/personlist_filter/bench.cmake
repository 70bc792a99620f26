set(BENCH_LIBS domain_persons domain_testing Qt6::Sql)
