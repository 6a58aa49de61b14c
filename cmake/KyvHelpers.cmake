# Every test runs under the test reaper (tests/support/TestReaper.cpp): whatever the test starts ends with it,
# however the test ends (by itself, killed, past its time-out, its ctest killed). Register a test with
#   add_test(NAME n COMMAND ${KYV_TEST_REAPER} program args...)
# (kyv_add_gtest does it for its test cases); Checks.EveryTestRunsUnderTheReaper fails on a test that does not.
set(KYV_TEST_REAPER ${CMAKE_BINARY_DIR}/tests/test_reaper)

# kyv_add_gtest(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [TIMEOUT s] [SERIAL])
# Builds a GoogleTest executable into build/tests and registers every test case with CTest, run under the test
# reaper. Test executables find the built programs through KYV_TEST_BIN_DIR (build/bin). SERIAL runs the
# program's tests while no other test runs: for tests whose outcome depends on a peer's timing (the PC/SC
# stack, the centre service's supervision cycles) that a fully loaded machine would stretch.
function(kyv_add_gtest)
    cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kyvtestsupport GTest::gtest GTest::gtest_main Threads::Threads)
    # The test discovery puts a target's emulator before the program in every test case's command (the one
    # way it has to prefix a command).
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${KYV_TEST_REAPER})
    add_dependencies(${T_NAME} test_reaper)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    # One variable only: a list value would be split into separate properties. GUI tests draw offscreen
    # because scripts/test exports QT_QPA_PLATFORM=offscreen.
    set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "KYV_TEST_BIN_DIR=${KYV_BIN_DIR}")
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    if(T_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# kyv_copy_data(TARGET t FILES a b [DEST subdir]): copies data files beside the programs in build/bin.
# Each copy is a build rule of its own: a changed data file is copied again on the next build, whether or not
# the target itself relinks, and the target (and what depends on it) waits for its data.
function(kyv_copy_data)
    cmake_parse_arguments(D "" "TARGET;DEST" "FILES" ${ARGN})
    set(dest ${KYV_BIN_DIR})
    if(D_DEST)
        set(dest ${KYV_BIN_DIR}/${D_DEST})
    endif()
    set(outputs)
    foreach(f ${D_FILES})
        get_filename_component(name ${f} NAME)
        get_filename_component(source ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        add_custom_command(OUTPUT ${dest}/${name}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dest}/${name}
            DEPENDS ${source} VERBATIM)
        list(APPEND outputs ${dest}/${name})
    endforeach()
    get_property(count GLOBAL PROPERTY KYV_COPY_DATA_COUNT)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY KYV_COPY_DATA_COUNT ${count})
    set(data_target ${D_TARGET}_data_${count})
    add_custom_target(${data_target} ALL DEPENDS ${outputs})
    add_dependencies(${D_TARGET} ${data_target})
endfunction()

# kyv_test_paths(target NAME=value ...): the folders and files a test program reads (fixtures of the source tree,
# built helper programs and plug-ins; generator expressions allowed), written to <program>.paths beside the
# program and read at run time with kyvtest::TestPath("NAME") (tests/support/TestPaths.h). Kept out of the
# compile lines: an object whose text holds the tree's place differs between two checkouts, so a checkout
# elsewhere could not reuse what the compiler cache holds from the first. Several calls for one target add up.
function(kyv_test_paths target)
    get_target_property(started ${target} KYV_TEST_PATHS_WRITTEN)
    if(NOT started)
        set_target_properties(${target} PROPERTIES KYV_TEST_PATHS_WRITTEN ON)
        file(GENERATE OUTPUT "$<TARGET_FILE:${target}>.paths"
            CONTENT "$<TARGET_GENEX_EVAL:${target},$<JOIN:$<TARGET_PROPERTY:${target},KYV_TEST_PATHS>,\n>>\n")
    endif()
    foreach(entry IN LISTS ARGN)
        if(NOT entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*=")
            message(FATAL_ERROR "kyv_test_paths(${target}): \"${entry}\" is not NAME=value")
        endif()
        set_property(TARGET ${target} APPEND PROPERTY KYV_TEST_PATHS "${entry}")
    endforeach()
endfunction()

# kyv_directory_test_paths(NAME=value ...): kyv_test_paths() for every program of the current folder, the ones
# made after the call too (applied when the folder's CMakeLists.txt ends).
function(kyv_directory_test_paths)
    get_property(deferred DIRECTORY PROPERTY KYV_DIRECTORY_TEST_PATHS SET)
    if(NOT deferred)
        cmake_language(DEFER CALL kyv_apply_directory_test_paths)
    endif()
    set_property(DIRECTORY APPEND PROPERTY KYV_DIRECTORY_TEST_PATHS ${ARGN})
endfunction()

function(kyv_apply_directory_test_paths)
    get_property(entries DIRECTORY PROPERTY KYV_DIRECTORY_TEST_PATHS)
    get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            kyv_test_paths(${target} ${entries})
        endif()
    endforeach()
endfunction()
