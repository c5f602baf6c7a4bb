# The datagram component, the envelope and sealing.
set(_dir "${CMAKE_CURRENT_LIST_DIR}")
brenvik_add_test(net_test
    SOURCES
        ${_dir}/EnvelopeTest.cpp
        ${_dir}/IPXTest.cpp
        ${_dir}/ProtocolTest.cpp
        ${_dir}/RoomKeysTest.cpp
        ${_dir}/SealedLinkTest.cpp
    LIBRARIES brenvik_common PkgConfig::SODIUM)
