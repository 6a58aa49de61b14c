# The registry keeps its keys and values in machine.db.
target_link_libraries(${lib} PRIVATE PkgConfig::SQLITE3)
