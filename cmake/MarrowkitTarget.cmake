# marrowkit_test_binary(<name> SOURCES <files...> LIBS <libs...>): one
# GoogleTest binary, registered with CTest. Every test binary links the
# shared test helpers (testing/).
function(marrowkit_test_binary name)
  if(NOT MARROWKIT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  if(NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "marrowkit_test_binary(${name} SOURCES <files...> LIBS <libs...>)")
  endif()
  set(tests ${arg_SOURCES})
  set(libs ${arg_LIBS})
  add_executable(${name} ${tests})
  target_compile_options(${name} PRIVATE ${MARROWKIT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${libs} marrowkit_testing GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MARROWKIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MARROWKIT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    MARROWKIT_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MARROWKIT_JAVA="${MARROWKIT_JAVA_COMMAND}"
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
