# client_ui: Client's windows (Qt Widgets) over client_core.
set(_client_ui "${CMAKE_CURRENT_LIST_DIR}")
add_library(client_ui STATIC
    ${_client_ui}/InputHold.cpp ${_client_ui}/InputHold.h
    ${_client_ui}/LockBackground.cpp ${_client_ui}/LockBackground.h
    ${_client_ui}/ClientTray.cpp ${_client_ui}/ClientTray.h
    ${_client_ui}/ShellCommand.h
    ${_client_ui}/StartMenu.cpp ${_client_ui}/StartMenu.h
    ${_client_ui}/TbutForm.cpp ${_client_ui}/TbutForm.h ${_client_ui}/TbutForm.ui
    ${_client_ui}/TfrmHis.cpp ${_client_ui}/TfrmHis.h ${_client_ui}/TfrmHis.ui
    ${_client_ui}/TfrmLockedOnMeLea.cpp ${_client_ui}/TfrmLockedOnMeLea.h ${_client_ui}/TfrmLockedOnMeLea.ui
    ${_client_ui}/TfrmModPass.cpp ${_client_ui}/TfrmModPass.h ${_client_ui}/TfrmModPass.ui
    ${_client_ui}/TfrmReceive.cpp ${_client_ui}/TfrmReceive.h ${_client_ui}/TfrmReceive.ui
    ${_client_ui}/TfrmSendMessage.cpp ${_client_ui}/TfrmSendMessage.h ${_client_ui}/TfrmSendMessage.ui
    ${_client_ui}/TfrmShutDown.cpp ${_client_ui}/TfrmShutDown.h ${_client_ui}/TfrmShutDown.ui
)
brenvik_target_defaults(client_ui)
target_link_libraries(client_ui PUBLIC client_core brenvik_dialogs_qt Qt6::Widgets)
