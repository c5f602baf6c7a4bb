# Tests of the dialogs service: the fake's scripting, and the real boxes
# worked through their own modal loops on the offscreen platform.
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
brenvik_add_test(dialogs_test
    SOURCES
        ${_dir}/DialogsPrinters.h
        ${_dir}/FakeDialogsTest.cpp
        ${_dir}/QtDialogsTest.cpp
        ${_dir}/TfrmInputTest.cpp
    LIBRARIES brenvik_dialogs_qt)
