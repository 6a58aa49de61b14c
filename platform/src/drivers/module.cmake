# The drivers module names driver packages by a SHA-1 of their INF, computed with OpenSSL.
find_package(OpenSSL REQUIRED)
target_link_libraries(${lib} PRIVATE OpenSSL::Crypto)
target_link_libraries(${lib} PRIVATE PkgConfig::SQLITE3)
