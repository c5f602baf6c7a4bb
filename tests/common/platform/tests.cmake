# Tests of the operating-system services. Nothing here powers off, renames,
# sets the clock or ends a real process: those go through fakes or through a
# FakeCommandRunner that records the command lines.
add_executable(platform_test
    ${CMAKE_CURRENT_LIST_DIR}/AutostartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandRunnerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FakesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LauncherTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinuxCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PowerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SessionProgramTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SoundPlayerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemFiguresTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VolumeTest.cpp
)
brenvik_target_defaults(platform_test)
target_link_libraries(platform_test PRIVATE brenvik_common brenvik_platform_gui brenvik_testsupport)
add_test(NAME platform_test COMMAND platform_test)
set_tests_properties(platform_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
