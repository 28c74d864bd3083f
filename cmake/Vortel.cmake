# Helpers that give every subsystem folder the same shape: one library per
# folder under src/, one test program per folder under tests/, one benchmark
# program per source file under bench/.

include(GoogleTest)

# vortel_library(<name> [DEPENDS <targets>...])
# Builds the sources of the current folder into the library vortel_<name>.
function(vortel_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(vortel_${name} STATIC ${sources})
    target_include_directories(vortel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vortel_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# vortel_tests(<name> [GUI] [SERIAL] [DEPENDS <targets>...])
# Builds tests/<name>/*.cpp into the test program test_<name> and registers
# its cases with CTest. GUI tests get a QApplication, the others a
# QCoreApplication; all run on the offscreen platform. SERIAL cases run alone,
# for tests that time a real-time process and must not share the processor.
function(vortel_tests name)
    cmake_parse_arguments(ARG "GUI;SERIAL" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
    add_executable(test_${name} ${sources})
    if(ARG_GUI)
        target_link_libraries(test_${name} PRIVATE vortel_testmain_gui)
    else()
        target_link_libraries(test_${name} PRIVATE vortel_testmain)
    endif()
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPENDS})
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VORTEL_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
    if(ARG_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(test_${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${properties})
endfunction()

# vortel_benchmark(<source> [DEPENDS <targets>...])
# Builds bench/<source>.cpp into the benchmark program bench_<source>.
function(vortel_benchmark name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
    target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_DEPENDS})
endfunction()
