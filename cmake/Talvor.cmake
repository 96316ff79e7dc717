# talvor_library(<name> SOURCES ... [DEPENDS ...])
# One static library per source folder; headers are included as "folder/Header.h".
function(talvor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# talvor_test(<name> SOURCES ... [DEPENDS ...] [ENVIRONMENT VAR=value ...])
# One Qt Test executable per unit, run by ctest on the offscreen platform.
# The shared test main gives every run a fresh temporary home.
function(talvor_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE talvor_test_support Qt6::Test ${ARG_DEPENDS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}"
    TIMEOUT 300)
endfunction()

# talvor_benchmark(<name> SOURCES ... [DEPENDS ...]): Google Benchmark, not run by ctest.
function(talvor_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_DEPENDS})
endfunction()
