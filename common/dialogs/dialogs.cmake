# Sources of the dialogs service (see Dialogs.h).
# The interface goes into brenvik_common (Qt Core only); the real
# windows live in brenvik_dialogs_qt so that only programs with a GUI pull in
# Qt Widgets.
target_sources(brenvik_common PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ConsoleDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConsoleDialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/Dialogs.h
)

add_library(brenvik_dialogs_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ColorRef.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ColorRef.h
    ${CMAKE_CURRENT_LIST_DIR}/Display.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Display.h
    ${CMAKE_CURRENT_LIST_DIR}/DialogButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogButton.h
    ${CMAKE_CURRENT_LIST_DIR}/QtDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/WaitCursor.h
    ${CMAKE_CURRENT_LIST_DIR}/TfrmInput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TfrmInput.h
    ${CMAKE_CURRENT_LIST_DIR}/TfrmInput.ui
)
brenvik_target_defaults(brenvik_dialogs_qt)
target_link_libraries(brenvik_dialogs_qt PUBLIC brenvik_common Qt6::Widgets)
