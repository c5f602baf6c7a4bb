# Tests of the data source's windows: the "ODBC Error" dialog worked with
# clicks on the offscreen platform, and the application-wide handler.
add_executable(dbqt_test
    ${CMAKE_CURRENT_LIST_DIR}/GuardDataSourceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OdbcErrorDialogTest.cpp
)
brenvik_target_defaults(dbqt_test)
target_link_libraries(dbqt_test PRIVATE brenvik_data_qt brenvik_testsupport)
add_test(NAME dbqt_test COMMAND dbqt_test)
set_tests_properties(dbqt_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
