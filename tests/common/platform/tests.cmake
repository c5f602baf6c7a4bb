# Tests of the operating-system services. Nothing here powers off, renames,
# sets the clock or ends a real process: those go through fakes or through a
# FakeCommandRunner that records the command lines.
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
brenvik_add_test(platform_test
    SOURCES
        ${_dir}/AutostartTest.cpp
        ${_dir}/CommandRunnerTest.cpp
        ${_dir}/FakesTest.cpp
        ${_dir}/LauncherTest.cpp
        ${_dir}/LinuxCommandsTest.cpp
        ${_dir}/PowerTest.cpp
        ${_dir}/ProcessListTest.cpp
        ${_dir}/SessionProgramTest.cpp
        ${_dir}/SoundPlayerTest.cpp
        ${_dir}/SystemFiguresTest.cpp
        ${_dir}/VolumeTest.cpp
    LIBRARIES brenvik_common brenvik_platform_gui)
