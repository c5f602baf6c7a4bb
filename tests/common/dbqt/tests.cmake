# Tests of the data source's windows: the "ODBC Error" dialog worked with
# clicks on the offscreen platform, and the application-wide handler.
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
brenvik_add_test(dbqt_test
    SOURCES
        ${_dir}/GuardDataSourceTest.cpp
        ${_dir}/OdbcErrorDialogTest.cpp
    LIBRARIES brenvik_data_qt)
