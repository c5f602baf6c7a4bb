# The data source, on every engine the run offers (see scripts/with-test-databases).
add_executable(db_test
    ${CMAKE_CURRENT_LIST_DIR}/DatabaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TestDataSources.cpp ${CMAKE_CURRENT_LIST_DIR}/TestDataSources.h
)
brenvik_target_defaults(db_test)
target_link_libraries(db_test PRIVATE brenvik_data brenvik_testsupport)
add_test(NAME db_test COMMAND db_test)
set_tests_properties(db_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" RESOURCE_LOCK test-databases)
