# server_ui: Server's windows (Qt Widgets) over server_core.
set(_ui "${CMAKE_CURRENT_LIST_DIR}")
add_library(server_ui STATIC
    ${_ui}/ServerLockScreen.cpp ${_ui}/ServerLockScreen.h
    ${_ui}/TfrmLogin.cpp ${_ui}/TfrmLogin.h
)
brenvik_target_defaults(server_ui)
target_link_libraries(server_ui PUBLIC server_core brenvik_dialogs_qt Qt6::Widgets)
