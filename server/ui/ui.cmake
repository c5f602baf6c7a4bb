# server_ui: Server's windows (Qt Widgets) over server_core.
set(_ui "${CMAKE_CURRENT_LIST_DIR}")
add_library(server_ui STATIC
    ${_ui}/BarcodeSheetPrinter.cpp ${_ui}/BarcodeSheetPrinter.h
    ${_ui}/ChoiceComboBox.h
    ${_ui}/ComputerInfoPanel.cpp ${_ui}/ComputerInfoPanel.h ${_ui}/ComputerInfoPanel.ui
    ${_ui}/ComputerListModel.cpp ${_ui}/ComputerListModel.h
    ${_ui}/ComputerManagerIcons.cpp ${_ui}/ComputerManagerIcons.h
    ${_ui}/OperatorsPage.cpp ${_ui}/OperatorsPage.h
    ${_ui}/PasswordStep.cpp ${_ui}/PasswordStep.h
    ${_ui}/PasswordPair.cpp ${_ui}/PasswordPair.h
    ${_ui}/RateRowsEditor.cpp ${_ui}/RateRowsEditor.h
    ${_ui}/ServerRecords.h
    ${_ui}/ServerLockScreen.cpp ${_ui}/ServerLockScreen.h ${_ui}/ServerLockScreen.ui
    ${_ui}/TPreviewForm.cpp ${_ui}/TPreviewForm.h ${_ui}/TPreviewForm.ui
    ${_ui}/TPrintService.cpp ${_ui}/TPrintService.h
    ${_ui}/TfrmServerMain.cpp ${_ui}/TfrmServerMain.h ${_ui}/TfrmServerMain.ui
    ${_ui}/TfrmAddMember.cpp ${_ui}/TfrmAddMember.h ${_ui}/TfrmAddMember.ui
    ${_ui}/TfrmBarCode.cpp ${_ui}/TfrmBarCode.h ${_ui}/TfrmBarCode.ui
    ${_ui}/THUBarcode39.cpp ${_ui}/THUBarcode39.h
    ${_ui}/TfrmAtt.cpp ${_ui}/TfrmAtt.h ${_ui}/TfrmAtt.ui
    ${_ui}/TfrmAttShou.cpp ${_ui}/TfrmAttShou.h ${_ui}/TfrmAttShou.ui
    ${_ui}/TfrmAttList.cpp ${_ui}/TfrmAttList.h ${_ui}/TfrmAttList.ui
    ${_ui}/ComputerManagerCommands.cpp ${_ui}/ComputerManagerCommands.h
    ${_ui}/TfrmComputerManager.cpp ${_ui}/TfrmComputerManager.h ${_ui}/TfrmComputerManager.ui
    ${_ui}/TfrmComputerManagerCommands.cpp ${_ui}/TfrmComputerManagerMenus.cpp
    ${_ui}/TfrmData.cpp ${_ui}/TfrmData.h ${_ui}/TfrmData.ui
    ${_ui}/TfrmErns.cpp ${_ui}/TfrmErns.h ${_ui}/TfrmErns.ui
    ${_ui}/TfrmFind.cpp ${_ui}/TfrmFind.h ${_ui}/TfrmFind.ui
    ${_ui}/TfrmGet.cpp ${_ui}/TfrmGet.h ${_ui}/TfrmGet.ui
    ${_ui}/TfrmFujia.cpp ${_ui}/TfrmFujia.h ${_ui}/TfrmFujia.ui
    ${_ui}/TfrmLog.cpp ${_ui}/TfrmLog.h ${_ui}/TfrmLog.ui
    ${_ui}/TfrmLogin.cpp ${_ui}/TfrmLogin.h ${_ui}/TfrmLogin.ui
    ${_ui}/TfrmMember.cpp ${_ui}/TfrmMember.h ${_ui}/TfrmMember.ui
    ${_ui}/TfrmSJDetail.cpp ${_ui}/TfrmSJDetail.h ${_ui}/TfrmSJDetail.ui
    ${_ui}/TfrmView.cpp ${_ui}/TfrmView.h ${_ui}/TfrmView.ui
    ${_ui}/TfrmClientHis.cpp ${_ui}/TfrmClientHis.h ${_ui}/TfrmClientHis.ui
    ${_ui}/TfrmSet.cpp ${_ui}/TfrmSet.h ${_ui}/TfrmSet.ui ${_ui}/TfrmSetPages.cpp
    ${_ui}/TfrmSplash.cpp ${_ui}/TfrmSplash.h ${_ui}/TfrmSplash.ui
    ${_ui}/TfrmStart.cpp ${_ui}/TfrmStart.h ${_ui}/TfrmStart.ui
    ${_ui}/TicketPrinter.cpp ${_ui}/TicketPrinter.h
    ${_ui}/TfrmZhengli.cpp ${_ui}/TfrmZhengli.h ${_ui}/TfrmZhengli.ui
    ${_ui}/ViewSettings.cpp ${_ui}/ViewSettings.h
    ${_ui}/icons.qrc
)
brenvik_target_defaults(server_ui)
target_link_libraries(server_ui PUBLIC server_core brenvik_data brenvik_excel brenvik_dialogs_qt Qt6::Widgets Qt6::PrintSupport
    PRIVATE Qt6::Svg)
