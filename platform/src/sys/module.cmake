# The sys module: file versions are the build's four numbers, the top project's version (1.0.0.0 style).
foreach(part MAJOR MINOR PATCH TWEAK)
    set(kyv_version_${part} "${CMAKE_PROJECT_VERSION_${part}}")
    if(kyv_version_${part} STREQUAL "")
        set(kyv_version_${part} 0)
    endif()
endforeach()
target_compile_definitions(${lib} PRIVATE
    KYV_FILE_VERSION_MAJOR=${kyv_version_MAJOR}
    KYV_FILE_VERSION_MINOR=${kyv_version_MINOR}
    KYV_FILE_VERSION_BUILD=${kyv_version_PATCH}
    KYV_FILE_VERSION_REVISION=${kyv_version_TWEAK})
# Libraries loaded by name at run time (SystemFunctions.h).
target_link_libraries(${lib} PRIVATE ${CMAKE_DL_LIBS})
