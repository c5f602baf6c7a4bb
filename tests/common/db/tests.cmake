# The data source, on every engine the run offers (see scripts/with-test-databases).
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
brenvik_add_test(db_test
    SOURCES
        ${_dir}/DatabaseTest.cpp
        ${_dir}/TestDataSources.cpp
        ${_dir}/TestDataSources.h
    LIBRARIES brenvik_data
    RESOURCE_LOCK test-databases)
