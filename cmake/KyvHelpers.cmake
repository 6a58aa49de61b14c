# kyv_add_gtest(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l] [TIMEOUT s] [SERIAL])
# Builds a GoogleTest executable into build/tests and registers every test case with CTest.
# Test executables find the built programs through KYV_TEST_BIN_DIR (build/bin). SERIAL runs the program's
# tests while no other test runs: for tests whose outcome depends on a peer's timing (the PC/SC stack, the
# centre service's supervision cycles) that a fully loaded machine would stretch.
function(kyv_add_gtest)
    cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} kyvtestsupport GTest::gtest GTest::gtest_main Threads::Threads)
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
function(kyv_copy_data)
    cmake_parse_arguments(D "" "TARGET;DEST" "FILES" ${ARGN})
    set(dest ${KYV_BIN_DIR})
    if(D_DEST)
        set(dest ${KYV_BIN_DIR}/${D_DEST})
    endif()
    foreach(f ${D_FILES})
        get_filename_component(name ${f} NAME)
        add_custom_command(TARGET ${D_TARGET} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${dest}/${name})
    endforeach()
endfunction()
