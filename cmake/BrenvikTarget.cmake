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

# A GoogleTest program run by CTest on the offscreen platform, sending only to
# loopback:
#
#   brenvik_add_test(<name> SOURCES <files…> LIBRARIES <targets…>
#                    [PROGRAMS <VAR=target>…] [RESOURCE_LOCK <name>])
#
# Every test links the test support (main, temporary folders, fakes). Each
# PROGRAMS entry defines VAR as the path of that program's file and builds the
# program before the test.
function(brenvik_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "RESOURCE_LOCK" "SOURCES;LIBRARIES;PROGRAMS")
    add_executable(${name} ${ARG_SOURCES})
    brenvik_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} brenvik_testsupport)
    foreach(program IN LISTS ARG_PROGRAMS)
        string(REPLACE "=" ";" parts "${program}")
        list(GET parts 0 variable)
        list(GET parts 1 target)
        target_compile_definitions(${name} PRIVATE ${variable}="$<TARGET_FILE:${target}>")
        add_dependencies(${name} ${target})
    endforeach()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRENVIK_BROADCAST=127.255.255.255")
    if(ARG_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
endfunction()
