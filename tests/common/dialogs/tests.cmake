# Tests of the dialogs service: the fake's scripting, and the real boxes
# worked through their own modal loops on the offscreen platform.
add_executable(dialogs_test
    ${CMAKE_CURRENT_LIST_DIR}/DialogsPrinters.h
    ${CMAKE_CURRENT_LIST_DIR}/FakeDialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmInputTest.cpp
)
brenvik_target_defaults(dialogs_test)
target_link_libraries(dialogs_test PRIVATE brenvik_dialogs_qt brenvik_testsupport)
add_test(NAME dialogs_test COMMAND dialogs_test)
set_tests_properties(dialogs_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
