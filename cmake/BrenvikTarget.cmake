# Compiler options shared by every target of the project.
#
#   brenvik_target_defaults(<target>)
#
# C++20, warnings, Qt's strict string and connect options, and the optional
# sanitizers (configure with -DBRENVIK_SANITIZE=address,undefined).

set(BRENVIK_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with (e.g. address,undefined)")

function(brenvik_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        CXX_EXTENSIONS OFF
        POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
        QT_NO_URL_CAST_FROM_STRING
        QT_USE_QSTRINGBUILDER
        QT_NO_KEYWORDS)
    if(BRENVIK_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=${BRENVIK_SANITIZE} -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=${BRENVIK_SANITIZE})
    endif()
endfunction()
