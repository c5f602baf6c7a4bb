# brenvik_excel: the Excel export. Writes a real .xlsx with libxlsxwriter and
# hands it to the desktop's spreadsheet program through a Launcher.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)

set(_excel "${CMAKE_CURRENT_LIST_DIR}")
add_library(brenvik_excel STATIC
    ${_excel}/EExcelError.cpp ${_excel}/EExcelError.h
    ${_excel}/ExcelFont.h
    ${_excel}/ExportGuard.cpp ${_excel}/ExportGuard.h
    ${_excel}/StringGrid.h
    ${_excel}/TOLEExcel.cpp ${_excel}/TOLEExcel.h
)
brenvik_target_defaults(brenvik_excel)
target_link_libraries(brenvik_excel PUBLIC brenvik_common PRIVATE PkgConfig::XLSXWRITER)
