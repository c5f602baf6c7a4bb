# The datagram component, the envelope and sealing.
add_executable(net_test
    ${CMAKE_CURRENT_LIST_DIR}/EnvelopeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IPXTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RoomKeysTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SealedLinkTest.cpp
)
brenvik_target_defaults(net_test)
target_link_libraries(net_test PRIVATE brenvik_common brenvik_testsupport PkgConfig::SODIUM)
add_test(NAME net_test COMMAND net_test)
set_tests_properties(net_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRENVIK_BROADCAST=127.255.255.255")
