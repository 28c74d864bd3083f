# The program's version information, compiled in: the 13 entries that describe
# the program (version, names, release date, web address), written into a
# generated header that the core library exports as "core/uVersionInfo.h".

set(VORTEL_WEB "https://www.kelbrin.example/vortel/" CACHE STRING
    "Project web address, ending in a slash")

# vortel_version_info(<target>)
# Generates core/uVersionInfo.h from src/core/uVersionInfo.h.in into the build
# tree and adds its folder to the target's public include path.
function(vortel_version_info target)
    # The release date is the date of the last commit, so that rebuilding the
    # same sources gives the same program; outside a repository it is the
    # configure time.
    execute_process(
        COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%cd
                --date=format-local:%Y-%m-%d\ %H:%M:%S
        OUTPUT_VARIABLE VORTEL_RELEASE OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR VORTEL_RELEASE STREQUAL "")
        string(TIMESTAMP VORTEL_RELEASE "%Y-%m-%d %H:%M:%S")
    endif()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
    configure_file(${PROJECT_SOURCE_DIR}/src/core/uVersionInfo.h.in
                   ${dir}/core/uVersionInfo.h @ONLY)
    target_include_directories(${target} PUBLIC ${dir})
endfunction()
