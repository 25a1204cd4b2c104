# The fuzzing build: clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Every library is instrumented for coverage
# (-fsanitize=fuzzer-no-link); each fuzz target links libFuzzer's main.
# Configure it in a build directory of its own with CC=clang-19
# CXX=clang++-19 (see `make fuzz`); the targets are listed in
# fuzz/CMakeLists.txt. FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION, libFuzzer's
# usual mark, lets the code skip checks that would stop most mutations at
# the first step (the Ogg pages' and the PNG chunks' checksums).
option(MARROWKIT_FUZZ "Build the fuzz targets (clang with libFuzzer, ASan and UBSan)" OFF)

if(MARROWKIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MARROWKIT_FUZZ needs clang: configure with CC=clang-19 CXX=clang++-19")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  add_link_options(-fsanitize=address,undefined)
endif()

# marrowkit_fuzz_target(<name> <source> <libs...>): a libFuzzer binary
# built from <source> (relative to the top of the tree). Beside the source,
# <name>_seeds/ holds its committed seed inputs and <name>.dict, when
# present, its dictionary; fuzz/run-fuzzers finds all three through
# fuzz_targets.tsv in the build directory.
function(marrowkit_fuzz_target name source)
  if(NOT MARROWKIT_FUZZ)
    return()
  endif()
  set(path "${PROJECT_SOURCE_DIR}/${source}")
  get_filename_component(dir "${path}" DIRECTORY)
  add_executable(${name} "${path}")
  target_compile_options(${name} PRIVATE ${MARROWKIT_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARGN} marrowkit_fuzz_support)
  set(dict "")
  if(EXISTS "${dir}/${name}.dict")
    set(dict "${dir}/${name}.dict")
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY MARROWKIT_FUZZ_MANIFEST
               "${name}\t$<TARGET_FILE:${name}>\t${dir}/${name}_seeds\t${dict}\n")
endfunction()

# Writes fuzz_targets.tsv: name, binary, seed folder and dictionary of
# every fuzz target, one per line.
function(marrowkit_fuzz_manifest)
  get_property(manifest GLOBAL PROPERTY MARROWKIT_FUZZ_MANIFEST)
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/fuzz_targets.tsv" CONTENT "${manifest}")
endfunction()
