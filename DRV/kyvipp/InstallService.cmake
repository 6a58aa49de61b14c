# The printer application's systemd unit, laid with the program folder of this prefix (cmake --install).
set(kyv_prefix "${CMAKE_INSTALL_PREFIX}") # file(INSTALL) puts DESTDIR before it
set(KYV_PROGRAM_DIR "${CMAKE_INSTALL_PREFIX}/${KYV_PROGRAM_SUBDIR}")
set(KYV_DOC_DIR "${CMAKE_INSTALL_PREFIX}/share/doc/kyvern-suite")
configure_file("${KYV_PACKAGING_DIR}/kyvipp.service.in" "${KYV_GENERATED_DIR}/kyvipp.service" @ONLY)
file(INSTALL "${KYV_GENERATED_DIR}/kyvipp.service" DESTINATION "${kyv_prefix}/lib/systemd/system"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
