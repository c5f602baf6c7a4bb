# Sources of the operating-system services (see the headers in this folder).
# Interfaces and the Linux implementations that need Qt Core only go
# into brenvik_common; those that need Qt Gui or Multimedia go into
# brenvik_platform_gui.
set(_platform "${CMAKE_CURRENT_LIST_DIR}")

target_sources(brenvik_common PRIVATE
    ${_platform}/PlatformLog.cpp ${_platform}/PlatformLog.h
    ${_platform}/PlatformResult.h
    ${_platform}/AccountCommand.cpp ${_platform}/AccountCommand.h
    ${_platform}/CommandRunner.cpp ${_platform}/CommandRunner.h
    ${_platform}/ProcessCommandRunner.cpp ${_platform}/ProcessCommandRunner.h
    ${_platform}/Power.cpp ${_platform}/Power.h
    ${_platform}/LinuxPower.cpp ${_platform}/LinuxPower.h
    ${_platform}/SystemTime.h
    ${_platform}/LinuxSystemTime.cpp ${_platform}/LinuxSystemTime.h
    ${_platform}/HostName.h
    ${_platform}/LinuxHostName.cpp ${_platform}/LinuxHostName.h
    ${_platform}/Volume.cpp ${_platform}/Volume.h
    ${_platform}/LinuxVolume.cpp ${_platform}/LinuxVolume.h
    ${_platform}/ProcessList.cpp ${_platform}/ProcessList.h
    ${_platform}/LinuxProcessList.cpp ${_platform}/LinuxProcessList.h
    ${_platform}/Launcher.h
    ${_platform}/SoundPlayer.h
    ${_platform}/DeviceChannel.cpp ${_platform}/DeviceChannel.h
    ${_platform}/NetworkShare.h
    ${_platform}/LinuxNetworkShare.cpp ${_platform}/LinuxNetworkShare.h
    ${_platform}/Autostart.h
    ${_platform}/LinuxAutostart.cpp ${_platform}/LinuxAutostart.h
    ${_platform}/SystemFigures.cpp ${_platform}/SystemFigures.h
    ${_platform}/LinuxSystemFigures.cpp ${_platform}/LinuxSystemFigures.h
    ${_platform}/SessionProgram.h
    ${_platform}/LinuxSessionProgram.cpp ${_platform}/LinuxSessionProgram.h
)

add_library(brenvik_platform_gui STATIC
    ${_platform}/LinuxLauncher.cpp ${_platform}/LinuxLauncher.h
    ${_platform}/LinuxSoundPlayer.cpp ${_platform}/LinuxSoundPlayer.h
)
brenvik_target_defaults(brenvik_platform_gui)
target_include_directories(brenvik_platform_gui PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(brenvik_platform_gui PUBLIC brenvik_common Qt6::Gui Qt6::Multimedia)
