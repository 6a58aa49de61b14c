# The certs module reads certificates with OpenSSL.
find_package(OpenSSL REQUIRED)
target_link_libraries(${lib} PRIVATE OpenSSL::Crypto)
