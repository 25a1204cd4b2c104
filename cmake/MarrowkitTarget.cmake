# marrowkit_sources(<var> <dir>): the library sources below <dir>, tests,
# benchmarks and fuzz targets left out (judged below <dir> only, so the
# checkout's own path never matters).
function(marrowkit_sources var dir)
  file(GLOB_RECURSE all RELATIVE "${dir}" CONFIGURE_DEPENDS "${dir}/*.cc")
  list(FILTER all EXCLUDE REGEX "(^|/)(tests|benchmarks|fuzz)/")
  list(TRANSFORM all PREPEND "${dir}/")
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# marrowkit_test_binary(<name> SOURCES <files...> LIBS <libs...>): one
# GoogleTest binary, registered with CTest. Every test binary links the
# shared test helpers (testing/). The older form
# marrowkit_test_binary(<name> <dir> <libs...>) takes every tests/*.cc
# below <dir>.
function(marrowkit_test_binary name)
  if(NOT MARROWKIT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  if(arg_SOURCES)
    set(tests ${arg_SOURCES})
    set(libs ${arg_LIBS})
  else()
    list(GET ARGN 0 dir)
    list(SUBLIST ARGN 1 -1 libs)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/*.cc")
    list(FILTER tests INCLUDE REGEX "/tests/[^/]*\\.cc$")
    if(NOT tests)
      return()
    endif()
  endif()
  add_executable(${name} ${tests})
  target_compile_options(${name} PRIVATE ${MARROWKIT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${libs} marrowkit_testing GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MARROWKIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MARROWKIT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    MARROWKIT_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MARROWKIT_JAVA="${MARROWKIT_JAVA}"
    MARROWKIT_JAVA_CLASSES_DIR="${MARROWKIT_JAVA_CLASSES_DIR}")
  add_dependencies(${name} marrowkit_java_checkers)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES TIMEOUT 600)
endfunction()

# marrowkit_benchmark(<name> <source> <libs...>)
function(marrowkit_benchmark name source)
  if(NOT MARROWKIT_BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${MARROWKIT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()
