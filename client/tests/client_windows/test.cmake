# The client's windows over the real main window and the classes of the
# program: the persons, the divisions and the accounting register theirs.
set(TEST_LIBS domain_testing domain_persons domain_accounting_ui Qt6::Sql)
