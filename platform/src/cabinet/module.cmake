# The cabinet module reads cabinets with libmspack.
find_library(MSPACK_LIBRARY mspack REQUIRED)
target_link_libraries(${lib} PRIVATE ${MSPACK_LIBRARY})
