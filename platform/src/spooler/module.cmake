# The page pictures of page jobs are read with libpng and libjpeg (PagePicture.cpp).
pkg_check_modules(KYV_LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KYV_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
target_link_libraries(${lib} PRIVATE PkgConfig::KYV_LIBPNG PkgConfig::KYV_LIBJPEG)
