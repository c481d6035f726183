# Shared compile settings and the helpers every engine area uses.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)

add_library(qor_options INTERFACE)
target_include_directories(qor_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(qor_options INTERFACE
  -Wall -Wextra
  -Werror=return-type -Werror=uninitialized $<$<CXX_COMPILER_ID:GNU>:-Werror=maybe-uninitialized>
  -Werror=delete-non-virtual-dtor -Werror=format
  -Werror=init-self -Werror=array-bounds -Werror=sequence-point
  -Werror=implicit-fallthrough $<$<CXX_COMPILER_ID:GNU>:-Werror=shadow=local> -Werror=non-virtual-dtor
  -Wno-missing-field-initializers)
# (The two GCC-only checks are left out of clang builds, which make only the
# fuzzer.)
# The optimised build of the project's own code stays free of warnings: any
# warning fails it (third-party sources such as Yoga do not take these
# options). Warnings that only inlining at -O2 brings out show here and not
# in the instrumented debug build of the tests.
target_compile_options(qor_options INTERFACE $<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:GNU>>:-Werror>)
# RapidJSON (used through cereal) is configured once, for every unit, by a
# forced include: assertions throw, NaN and infinity are neither read nor
# written, parsing is iterative so deep nesting cannot exhaust the stack.
# A target with precompiled headers has it from them instead: a precompiled
# header must be the first include.
target_compile_options(qor_options INTERFACE
  $<$<NOT:$<BOOL:$<TARGET_PROPERTY:QOR_PRECOMPILED>>>:-include${PROJECT_SOURCE_DIR}/engine/utils/rapidjson_config.h>)
if(QOR_FUZZ)
  # Every unit carries the fuzzer's coverage counters; only the fuzzer links
  # libFuzzer's main.
  # Debian's RapidJSON has a copy assignment that could never compile; clang
  # 19 rejects it unless template bodies are parsed only when used.
  target_compile_options(qor_options INTERFACE -fsanitize=fuzzer-no-link -fdelayed-template-parsing
    -Wno-delayed-template-parsing-in-cxx20 -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz_ignorelist.txt)
  target_link_options(qor_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# The instrumented build. Four of the undefined-behaviour checks are left
# out because they cost over a third of the build's time: a null pointer
# that is read or written stops the process with the address checker's
# report and stack, x86 reads misaligned values correctly, the dynamic
# type check of every member call (vptr) is the costliest of the rest, and
# the wrap-around check of every pointer step (pointer-overflow, four fifths
# of the code the remaining checks add) guards against addresses that the
# address checker already confines to live objects. The
# address checks call the runtime instead of being
# inlined at every access (the same checks; units compile about a quarter
# faster and the programs run a little slower).
set(QOR_SANITIZE_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize=null,alignment,vptr,pointer-overflow
  -fno-omit-frame-pointer -fno-sanitize-recover=undefined
  $<$<CXX_COMPILER_ID:GNU>:--param=asan-instrumentation-with-call-threshold=0>)
# The test executables' own sources go without the undefined-behaviour and
# scope checks, which cost a quarter of their compile time: the engine's
# libraries keep every check, and the module's tests run the whole engine
# with them. They go without line tables too (a tenth of their compile time
# and of their objects' size): a failed expectation names its file and line
# by itself, and a sanitizer report still names the test's functions, and
# the engine's frames with their lines. (The property is read on the target
# being compiled.)
# The engine's own sources (and Yoga's) compile at -Og: at -O0 every value
# lives on the stack and each of its loads and stores is an address check,
# which the module's tests and the C++ tests spend most of their time in.
# -Og keeps values in registers; every load and store the program still
# makes is checked, an overflow, a use after free or after scope and an
# undefined operation are reported with their lines as at -O0, and the
# object-size check of the undefined-behaviour sanitizer works only with
# optimisation. On two cores the build took 42 s longer (85 CPU-seconds),
# the module's tests 59 s and the C++ tests 6 s less: the whole run 22 s.
set(QOR_SANITIZE_ENGINE_OPTIONS -Og)
if(QOR_SANITIZE)
  target_compile_options(qor_options INTERFACE ${QOR_SANITIZE_COMPILE_OPTIONS}
    "$<$<BOOL:$<TARGET_PROPERTY:QOR_TEST_SOURCES>>:-fno-sanitize=undefined;-fno-sanitize-address-use-after-scope;-g0>"
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:QOR_TEST_SOURCES>>>:${QOR_SANITIZE_ENGINE_OPTIONS}>")
  target_link_options(qor_options INTERFACE -fsanitize=address,undefined)
endif()
# GCC collects its own garbage once a unit's heap passes 128 MB, and again at
# every doubling. Batches reach two to four gigabytes, and the collections
# cost them about a sixth of their compile time; collecting first at 2 GB
# skips them in most batches for a fifth more peak memory in the largest.
# (Units of one source rarely pass 128 MB, so one-by-one builds keep the
# default.) The optimised build's batches of 32 peak at about 700 MB, the
# largest at 2 GB: collecting first at 1 GB skips the collections in most of
# them for about a fifth more memory, on the machine that installs the
# package.
if(QOR_UNITY_LIBRARIES OR QOR_UNITY_TESTS)
  target_compile_options(qor_options INTERFACE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Release>>>:--param=ggc-min-heapsize=2097152>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:Release>>:--param=ggc-min-heapsize=1048576>)
endif()
# The static libraries only serve the links of this build, so they are thin
# archives: they name their objects instead of holding copies, which spares
# writing the instrumented objects (hundreds of megabytes) a second time.
# The archive's symbol index is written once, by ranlib at the end: ar would
# otherwise write it too, on each call, reading every object's symbols again
# (half of the archive steps' time, the same index bytes).
# LLVM's ranlib, where there is one, writes the same index in a quarter of
# the time: GNU ranlib loads every linker plugin of /usr/lib/bfd-plugins
# (LLVM's among them, each with LLVM's whole library) on every call, which
# took it 70 ms of processor time an archive, LLVM's ranlib 17 ms.
find_program(QOR_LLVM_RANLIB NAMES llvm-ranlib llvm-ranlib-19 llvm-ranlib-14)
mark_as_advanced(QOR_LLVM_RANLIB)
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcTS <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qTS <TARGET> <LINK_FLAGS> <OBJECTS>")
  if(QOR_LLVM_RANLIB)
    set(CMAKE_${lang}_ARCHIVE_FINISH "${QOR_LLVM_RANLIB} <TARGET>")
  endif()
endforeach()
# LLVM's linker, where there is one, links the large test executables in a
# third of the time the default linker takes; a target whose property
# QOR_GNU_LINKER is set links with GNU ld.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" QOR_HAVE_LLD)
if(QOR_HAVE_LLD)
  target_link_options(qor_options INTERFACE $<IF:$<BOOL:$<TARGET_PROPERTY:QOR_GNU_LINKER>>,-fuse-ld=bfd,-fuse-ld=lld>)
endif()

# qor_add_library(<area> SOURCES ... [DEPS ...] [KERNELS ...])
# Creates the library target qor_<area>. DEPS are other targets (public).
# KERNELS are those of the SOURCES whose loops run over every pixel or byte
# of large inputs (the resampling, the blurs and shading, the scan and parse
# of JSON text): in the instrumented build they are compiled together in a
# batch of their own at -O1, with every sanitizer check the others have, the
# address checks inlined. At -O0 every value of such a loop goes through the
# stack, and each of those accesses is checked too; and a check by a call
# into the runtime (the others' way) of a read of eight floats at once takes
# the runtime's slow path for odd sizes. The batch goes without the
# precompiled headers, which only serve units compiled at -O0 (the RapidJSON
# settings they carry are included instead); the gfx one compiles in about
# 5 s. The resampling of a 48-megapixel photo in the PNG test took 7.6 s at
# -O0 and takes 1.9 s, the huge blur of a drop shadow 2.1 s and 0.7 s, a
# document member of 12 million values 4.5 s and 1 s (-O2 compiles a second
# longer and runs no faster).
# ALONE are those of the SOURCES compiled each as a unit of its own where the
# others go in batches: in a batch of many files GCC leaves small inline
# functions that are called all over it (RapidJSON's getters and the
# document's handlers) out of line, where a hot loop calls them for every
# value (the parse of a scene document spent a tenth of its time in such
# calls).
function(qor_add_library area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;KERNELS;ALONE" ${ARGN})
  set(kernels)
  if(QOR_SANITIZE AND ARG_KERNELS)
    foreach(kernel IN LISTS ARG_KERNELS)
      get_filename_component(kernel ${kernel} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND kernels ${kernel})
    endforeach()
    list(REMOVE_ITEM ARG_SOURCES ${kernels})
    if(QOR_UNITY_LIBRARIES)
      qor_batch_sources(qor_${area}_kernels kernels ${QOR_LIBRARY_BATCH_SIZE})
    endif()
    set_source_files_properties(${kernels} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
      COMPILE_OPTIONS "-O1;-include${PROJECT_SOURCE_DIR}/engine/utils/rapidjson_config.h;$<$<CXX_COMPILER_ID:GNU>:--param=asan-instrumentation-with-call-threshold=7000>")
  endif()
  set(alone)
  if(ARG_SOURCES AND QOR_UNITY_LIBRARIES)
    foreach(source IN LISTS ARG_ALONE)
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(source IN_LIST ARG_SOURCES)
        list(APPEND alone ${source})
      endif()
    endforeach()
    if(alone)
      list(REMOVE_ITEM ARG_SOURCES ${alone})
    endif()
    qor_batch_sources(qor_${area} ARG_SOURCES ${QOR_LIBRARY_BATCH_SIZE})
  endif()
  list(APPEND ARG_SOURCES ${alone} ${kernels})
  if(ARG_SOURCES)
    add_library(qor_${area} STATIC ${ARG_SOURCES})
    target_link_libraries(qor_${area} PUBLIC qor_options ${ARG_DEPS})
    qor_precompile_headers(qor_${area} LIBRARY)
  else()
    add_library(qor_${area} INTERFACE)
    target_link_libraries(qor_${area} INTERFACE qor_options ${ARG_DEPS})
  endif()
endfunction()

# The sanitizer settings of every test process. Leak checking is on; the
# suppression file names only third-party libraries (the GL driver).
# intercept_tls_get_addr=0: the leak check at exit scans the threads'
# dynamic TLS blocks as the sanitizer runtime recorded them; this runtime
# takes the size of a block that its own allocator made for a library
# loaded later from a malloc header it does not have, and, depending on
# where that block lies in the heap, its tracer reads a range of gigabytes
# and crashes after every test passed. Without that record the check has
# fewer roots, so it can report more leaks, never fewer.
# malloc_context_size=10: the stacks of allocations and releases that a
# report gives are ten frames deep, not thirty (scripts/test.sh says why).
# The test processes' suppressions: the libraries' own leaks, and what live
# worker threads hold at exit.
file(READ ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.txt qor_lsan_libraries)
file(READ ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions_live_threads.txt qor_lsan_live_threads)
file(WRITE ${CMAKE_BINARY_DIR}/lsan_suppressions.txt "${qor_lsan_libraries}${qor_lsan_live_threads}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.txt ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions_live_threads.txt)
set(QOR_TEST_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:malloc_context_size=10"
  "LSAN_OPTIONS=suppressions=${CMAKE_BINARY_DIR}/lsan_suppressions.txt:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1")
# A test that asks for every leak of its process while it runs, in a
# process of its own: the libraries' suppressions only.
set(QOR_WHOLE_PROCESS_LEAK_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:malloc_context_size=10"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.txt:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1")

# qor_batch_sources(<name> <sources variable> <batch size>)
# Replaces the C++ sources in the list by batch sources of <batch size> each, written
# to the build folder, that include them by their path relative to the
# checkout (the checkout is on the include path). The batches of two clones in
# different folders are then the same text, so ccache (hashing the checkout's
# paths relative to its base directory) reuses one clone's objects for the
# other; CMake's own unity batches include sources by absolute path.
function(qor_batch_sources name sources_var batch_size)
  set(batches)
  set(others)
  set(content "")
  set(in_batch 0)
  set(index 0)
  foreach(source IN LISTS ${sources_var})
    if(NOT source MATCHES "\\.(cpp|cc)$")
      list(APPEND others ${source})
      continue()
    endif()
    get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL batch_size)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
      list(APPEND batches ${batch})
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches/batch_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
    list(APPEND batches ${batch})
  endif()
  set(${sources_var} ${batches} ${others} PARENT_SCOPE)
endfunction()

# How long each ctest test runs, from cmake/test_seconds.txt, which
# scripts/test_seconds.sh writes from ctest's record of a run: ctest starts
# the longest tests first, so that the short ones fill the last seconds on
# every core, instead of one long test running on alone at the end. ctest
# takes this order from the list only in a build folder without a record
# of its own (a fresh one, as in a clean clone); after a run it orders the
# tests by the times it measured. A test the list lacks runs after those it
# names.
if(QOR_TESTS)
  file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/test_seconds.txt" qor_test_seconds_lines REGEX "^[^#]")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/test_seconds.txt)
  foreach(line IN LISTS qor_test_seconds_lines)
    if(line MATCHES "^([A-Za-z0-9_]+) +([0-9]+(\\.[0-9]+)?)$")
      set(QOR_TEST_SECONDS_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    else()
      message(FATAL_ERROR "cmake/test_seconds.txt: not a test and its seconds: '${line}'")
    endif()
  endforeach()
endif()

# qor_test_cost(<test>): the test's COST from the list (0 when it lacks it).
function(qor_test_cost test)
  if(DEFINED QOR_TEST_SECONDS_${test})
    set_tests_properties(${test} PROPERTIES COST ${QOR_TEST_SECONDS_${test}})
  endif()
endfunction()

# qor_add_test(<name> SOURCES ... [DEPS ...] [SHARDS <n>])
# One GoogleTest executable, registered with ctest as one test that runs the
# whole executable: starting an instrumented process costs up to a tenth of a
# second (the facade's tests 0.07 s, with their leak check at the end), so a
# process for each of the thousands of test cases would add minutes of
# starting processes.
# An executable that runs for minutes is registered as <n> tests instead
# (<name>_shard0 ...), each running every n-th test case (GoogleTest's
# sharding), so that they run beside each other and beside the short ones
# instead of at the end of the run.
function(qor_add_test name)
  if(NOT QOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(QOR_UNITY_TESTS)
    qor_batch_sources(${name} ARG_SOURCES ${QOR_TEST_BATCH_SIZE})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qor_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  qor_precompile_headers(${name} TEST)
  if(QOR_SANITIZE)
    set_target_properties(${name} PROPERTIES QOR_TEST_SOURCES ON)
    # Without position independence the instrumented executables need no
    # start-up relocation of their sanitizer metadata (hundreds of megabytes).
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800 ENVIRONMENT "${QOR_TEST_ENVIRONMENT}")
    qor_test_cost(${name})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name}_shard${shard})
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES TIMEOUT 1800
      ENVIRONMENT "${QOR_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    qor_test_cost(${test})
  endforeach()
endfunction()
