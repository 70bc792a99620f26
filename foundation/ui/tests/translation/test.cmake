# tst_translation declares a TDBEdit of its own, which clashes with the real
# one that tst_abstractform's libraries bring along.
set(TEST_SEPARATE tst_translation)
