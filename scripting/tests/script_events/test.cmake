# The fresh SQLite and Firebird databases of the data layer's tests.
if(NOT TARGET creator_test_database)
  add_library(creator_test_database OBJECT ${CMAKE_SOURCE_DIR}/platform/data/tests/dataset/DataSetFixture.cpp)
  target_link_libraries(creator_test_database PRIVATE platform_data)
  refekta_test_target(creator_test_database)
endif()
set(TEST_LIBS Qt6::Sql creator_test_database)
