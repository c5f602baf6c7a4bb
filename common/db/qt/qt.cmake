# brenvik_data_qt: the windows of the data source (Qt Widgets): the "ODBC
# Error" dialog and the reporter that shows it.
set(_dbqt "${CMAKE_CURRENT_LIST_DIR}")
add_library(brenvik_data_qt STATIC
    ${_dbqt}/OdbcErrorDialog.cpp ${_dbqt}/OdbcErrorDialog.h ${_dbqt}/OdbcErrorDialog.ui
    ${_dbqt}/QtDataSourceErrorReporter.cpp ${_dbqt}/QtDataSourceErrorReporter.h
)
brenvik_target_defaults(brenvik_data_qt)
target_link_libraries(brenvik_data_qt PUBLIC brenvik_data brenvik_common Qt6::Widgets PRIVATE brenvik_dialogs_qt)
