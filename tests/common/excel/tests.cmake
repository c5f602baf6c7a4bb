# Tests of the Excel export: the workbooks it writes are read back cell by
# cell with python3-openpyxl (read_xlsx.py); opening goes to a FakeLauncher.
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
brenvik_add_test(excel_test
    SOURCES
        ${_dir}/ExportGuardTest.cpp
        ${_dir}/TOLEExcelTest.cpp
        ${_dir}/XlsxReader.cpp
        ${_dir}/XlsxReader.h
    LIBRARIES brenvik_excel)
target_compile_definitions(excel_test PRIVATE BRENVIK_READ_XLSX_SCRIPT="${_dir}/read_xlsx.py")
