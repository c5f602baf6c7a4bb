# brenvik_data: the data source (Qt SQL). Server, Grafmont, Anaqor and
# Bakmora link it; the Clients do not.
set(_db "${CMAKE_CURRENT_LIST_DIR}")
add_library(brenvik_data STATIC
    ${_db}/DataSourceSettings.cpp ${_db}/DataSourceSettings.h
    ${_db}/Database.cpp ${_db}/Database.h
    ${_db}/DataSourceErrorReporter.h
    ${_db}/EDataSourceError.cpp ${_db}/EDataSourceError.h
    ${_db}/EventLog.cpp ${_db}/EventLog.h
    ${_db}/Query.cpp ${_db}/Query.h
    ${_db}/Schema.cpp ${_db}/Schema.h
    ${_db}/ValueBinding.cpp ${_db}/ValueBinding.h
)
brenvik_target_defaults(brenvik_data)
target_link_libraries(brenvik_data PUBLIC brenvik_common Qt6::Sql)
