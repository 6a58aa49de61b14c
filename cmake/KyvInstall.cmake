# The install step: `cmake --install build [--prefix P]` lays the program folder as build/bin holds it into
# P/lib/kyvern (programs, libraries, plug-ins and data files side by side: each program finds its files in the
# folder of its own executable), the command-line tools on the path as links in P/bin, the desktop entries in
# P/share/applications and the unit that starts the automatic-start services at boot in
# P/lib/systemd/system. The shared objects' search path is narrowed to the program folder ($ORIGIN), so that
# nothing installed refers to the build tree. scripts/package builds the Debian package from this with the
# prefix /usr.

set(KYV_INSTALL_PROGRAM_SUBDIR lib/kyvern)
set(KYV_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# What build/bin may hold that is no part of an installation: lists of a test helper's fixtures' places (they
# name the build and source trees) and the print log that the centre of a run from the build writes beside
# itself (an installation links that folder to the machine root's log folder).
install(DIRECTORY ${KYV_BIN_DIR}/
        DESTINATION ${KYV_INSTALL_PROGRAM_SUBDIR}
        USE_SOURCE_PERMISSIONS
        PATTERN "*.paths" EXCLUDE
        REGEX "/Log$" EXCLUDE)
install(PROGRAMS ${KYV_PACKAGING_DIR}/kyvern-services DESTINATION ${KYV_INSTALL_PROGRAM_SUBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/kyvern-suite)

# The command-line tools on the path, where the build made them (a component left out of the build has none).
set(KYV_PATH_TOOLS
    kyvsc kyvspool kyvreg kyvdrv kyvdev kyvcert kyvern-emulator kyvprinterctl
    KyvCom TarnRequestTool SetPrinterWatch SetUpdateCheck ButtonWatch KyvDiscovery KyvHlp1 KyvDIFx KyvCer
    DriverBench)

# The desktop's entries: the centre's printer-list window, the update tool and the wizards that open without a
# printer.
set(KYV_DESKTOP_ENTRIES
    kyvern-printer-centre.desktop
    kyvern-update-tool.desktop
    kyvern-log-wizard.desktop
    kyvern-update-wizard.desktop)

install(CODE "
set(KYV_PROGRAM_SUBDIR \"${KYV_INSTALL_PROGRAM_SUBDIR}\")
set(KYV_PACKAGING_DIR \"${KYV_PACKAGING_DIR}\")
set(KYV_PATH_TOOLS \"${KYV_PATH_TOOLS}\")
set(KYV_DESKTOP_ENTRIES \"${KYV_DESKTOP_ENTRIES}\")
set(KYV_GENERATED_DIR \"${CMAKE_BINARY_DIR}/install-generated\")
")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/KyvInstallFinish.cmake)
