# Tests of the Excel export: the workbooks it writes are read back cell by
# cell with python3-openpyxl (read_xlsx.py); opening goes to a FakeLauncher.
add_executable(excel_test
    ${CMAKE_CURRENT_LIST_DIR}/ExportGuardTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TOLEExcelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XlsxReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XlsxReader.h
)
brenvik_target_defaults(excel_test)
target_compile_definitions(excel_test PRIVATE BRENVIK_READ_XLSX_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/read_xlsx.py")
target_link_libraries(excel_test PRIVATE brenvik_excel brenvik_testsupport)
add_test(NAME excel_test COMMAND excel_test)
set_tests_properties(excel_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
