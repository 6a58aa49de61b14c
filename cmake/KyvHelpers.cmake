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
