# Runs at install time, after the program folder is laid (cmake/KyvInstall.cmake sets the variables it reads):
# narrows every shared object's search path to the program folder, links the print log's folder to the machine
# root's log folder, puts the command-line tools on the path and writes the desktop entries, the boot unit and
# the udev rule of USB printers for the prefix installed into. file(INSTALL) adds DESTDIR itself; the other
# steps add it here.

cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(kyv_prefix "${CMAKE_INSTALL_PREFIX}")
set(kyv_program_dir "${kyv_prefix}/${KYV_PROGRAM_SUBDIR}")
set(kyv_staged_program_dir "$ENV{DESTDIR}${kyv_program_dir}")
# The machine root of an installed machine (the platform layer's default when KYVERN_ROOT is not set).
set(kyv_machine_root "/var/lib/kyvern")

# The build links with the build folder on the search path as well as $ORIGIN; an installed file finds the
# suite's libraries in its program folder only: $ORIGIN, and for a file in a subfolder also the folder's top.
file(GLOB_RECURSE kyv_files LIST_DIRECTORIES false "${kyv_staged_program_dir}/*")
foreach(kyv_file IN LISTS kyv_files)
    if(IS_SYMLINK "${kyv_file}")
        continue()
    endif()
    file(READ "${kyv_file}" kyv_magic LIMIT 4 HEX)
    if(NOT kyv_magic STREQUAL "7f454c46")
        continue()
    endif()
    file(READ_ELF "${kyv_file}" RUNPATH kyv_runpath RPATH kyv_rpath CAPTURE_ERROR kyv_elf_error)
    if(kyv_elf_error)
        message(FATAL_ERROR "Cannot read ${kyv_file}: ${kyv_elf_error}")
    endif()
    set(kyv_old "${kyv_runpath}")
    if(kyv_old STREQUAL "")
        set(kyv_old "${kyv_rpath}")
    endif()
    if(kyv_old STREQUAL "")
        continue()
    endif()
    file(RELATIVE_PATH kyv_relative "${kyv_staged_program_dir}" "${kyv_file}")
    get_filename_component(kyv_folder "${kyv_relative}" DIRECTORY)
    set(kyv_new "$ORIGIN")
    if(NOT kyv_folder STREQUAL "")
        string(REGEX REPLACE "[^/]+" ".." kyv_up "${kyv_folder}")
        string(APPEND kyv_new ":$ORIGIN/${kyv_up}")
    endif()
    # READ_ELF gives the entries as a list; the file holds them joined with ":".
    string(REPLACE ";" ":" kyv_old "${kyv_old}")
    if(NOT kyv_old STREQUAL kyv_new)
        file(RPATH_CHANGE FILE "${kyv_file}" OLD_RPATH "${kyv_old}" NEW_RPATH "${kyv_new}")
        file(READ_ELF "${kyv_file}" RUNPATH kyv_runpath RPATH kyv_rpath)
        string(REPLACE ";" ":" kyv_runpath "${kyv_runpath}${kyv_rpath}")
        if(NOT kyv_runpath STREQUAL kyv_new)
            message(FATAL_ERROR "The search path of ${kyv_file} stays \"${kyv_runpath}\"")
        endif()
    endif()
endforeach()

# The centre writes its print log into the folder "Log" beside it: on an installed machine that is the machine
# root's log folder, which the package makes and keeps.
if(NOT EXISTS "${kyv_staged_program_dir}/Log" AND NOT IS_SYMLINK "${kyv_staged_program_dir}/Log")
    message(STATUS "Installing: ${kyv_staged_program_dir}/Log -> ${kyv_machine_root}/log")
    file(CREATE_LINK "${kyv_machine_root}/log" "${kyv_staged_program_dir}/Log" SYMBOLIC)
endif()

# The command-line tools on the path: links into the program folder, relative, so that the tree can be moved
# as a whole (a staging folder, a package).
file(MAKE_DIRECTORY "$ENV{DESTDIR}${kyv_prefix}/bin")
foreach(kyv_tool IN LISTS KYV_PATH_TOOLS)
    if(NOT EXISTS "${kyv_staged_program_dir}/${kyv_tool}")
        continue()
    endif()
    set(kyv_link "$ENV{DESTDIR}${kyv_prefix}/bin/${kyv_tool}")
    message(STATUS "Installing: ${kyv_link} -> ../${KYV_PROGRAM_SUBDIR}/${kyv_tool}")
    file(REMOVE "${kyv_link}")
    file(CREATE_LINK "../${KYV_PROGRAM_SUBDIR}/${kyv_tool}" "${kyv_link}" SYMBOLIC)
endforeach()

# Desktop entries and the boot unit name the program folder of this prefix. An entry whose program the build
# did not make is left out.
set(KYV_PROGRAM_DIR "${kyv_program_dir}")
set(KYV_DOC_DIR "${kyv_prefix}/share/doc/kyvern-suite")
foreach(kyv_entry IN LISTS KYV_DESKTOP_ENTRIES)
    file(STRINGS "${KYV_PACKAGING_DIR}/desktop/${kyv_entry}.in" kyv_exec REGEX "^Exec=")
    string(REGEX REPLACE "^Exec=[^ ]*/([^/ ]+)( .*)?$" "\\1" kyv_program "${kyv_exec}")
    if(NOT EXISTS "${kyv_staged_program_dir}/${kyv_program}")
        continue()
    endif()
    configure_file("${KYV_PACKAGING_DIR}/desktop/${kyv_entry}.in" "${KYV_GENERATED_DIR}/${kyv_entry}" @ONLY)
    file(INSTALL "${KYV_GENERATED_DIR}/${kyv_entry}" DESTINATION "${kyv_prefix}/share/applications"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
configure_file("${KYV_PACKAGING_DIR}/kyvern-suite.service.in" "${KYV_GENERATED_DIR}/kyvern-suite.service" @ONLY)
file(INSTALL "${KYV_GENERATED_DIR}/kyvern-suite.service" DESTINATION "${kyv_prefix}/lib/systemd/system"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The udev rule that makes spooler printers of the suite's USB printers as they are plugged in.
configure_file("${KYV_PACKAGING_DIR}/udev/70-kyvern-usb-printers.rules.in"
               "${KYV_GENERATED_DIR}/70-kyvern-usb-printers.rules" @ONLY)
file(INSTALL "${KYV_GENERATED_DIR}/70-kyvern-usb-printers.rules" DESTINATION "${kyv_prefix}/lib/udev/rules.d"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

cmake_policy(POP)
