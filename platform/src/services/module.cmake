# The services table lives in machine.db.
target_link_libraries(${lib} PRIVATE PkgConfig::SQLITE3)
