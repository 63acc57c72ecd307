# Conventions shared by every library, test, benchmark and program.
#
# A library is a folder under src/, a target and a test label. The target name
# is the folder path with '/' turned into '_' (src/platform/os -> platform_os);
# the label is the folder path itself (platform/os).

set(WENDAR_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")

set(WENDAR_WARNINGS -Wall -Wextra -Werror)
set(WENDAR_FP_FLAGS -ffp-contract=off -fno-fast-math)

add_library(wendar_options INTERFACE)
target_compile_options(wendar_options INTERFACE ${WENDAR_WARNINGS} ${WENDAR_FP_FLAGS})
target_include_directories(wendar_options INTERFACE "${WENDAR_SOURCE_ROOT}")
target_link_libraries(wendar_options INTERFACE Threads::Threads)
if(WENDAR_SANITIZE)
  target_compile_options(wendar_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined
                                                  # g++ 12 reports false "may be used uninitialized" inside the
                                                  # standard library's own templates under the sanitizers.
                                                  -Wno-maybe-uninitialized)
  target_link_options(wendar_options INTERFACE -fsanitize=address,undefined)
endif()
# Coverage-guided fuzzing with clang's libFuzzer: everything is instrumented
# and sanitized, and the fuzz targets are linked with libFuzzer's own main.
# The tree's warnings are held to g++; clang's own extra ones are shown, not fatal.
if(WENDAR_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WENDAR_LIBFUZZER needs clang (the libfuzzer preset sets it)")
  endif()
  target_compile_options(wendar_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                  -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                                                  -Wno-error)
  target_link_options(wendar_options INTERFACE -fsanitize=address,undefined)
endif()

# Turns a folder path relative to src/ (or tests/, bench/) into a target name.
function(wendar_target_name out path)
  string(REPLACE "/" "_" name "${path}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# The sources of a folder, without those of nested folders that hold their own
# CMakeLists.txt (they are libraries or programs of their own).
function(wendar_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  foreach(list_file IN LISTS nested)
    get_filename_component(sub "${list_file}" DIRECTORY)
    list(FILTER all EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# wendar_library(DEPS <targets...> [PRIVATE_DEPS <targets...>])
# Builds the library of the current folder from every source file below it.
function(wendar_library)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(RELATIVE_PATH path "${WENDAR_SOURCE_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
  wendar_target_name(target "${path}")
  wendar_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC wendar_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE wendar_options ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY WENDAR_LIBRARIES "${path}")
  set_property(GLOBAL PROPERTY "WENDAR_LINKS_${target}" ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
endfunction()

# wendar_program(NAME <executable> DEPS <targets...>)
# An executable made of every source file of the current folder.
function(wendar_program)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  wendar_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE wendar_options ${ARG_DEPS})
endfunction()

# wendar_test([SERIAL] [SLOW | SLOW_TESTS <patterns...>] [TIMEOUT <seconds>] DEPS <targets...>)
# In tests/<label>/: one GoogleTest program for the label, from every source
# file of the folder. Each test case becomes a ctest test carrying the label.
# SLOW gives every test of the program the label "slow" as well, SLOW_TESTS
# those that match the GoogleTest filter patterns ("Suite.*", "*.Drives*"):
# the long ones, which `scripts/test fast` leaves out. TIMEOUT ends each test
# after that many seconds, for tests of programs that once ran without end.
function(wendar_test)
  cmake_parse_arguments(ARG "SERIAL;SLOW" "TIMEOUT" "DEPS;SLOW_TESTS" ${ARGN})
  file(RELATIVE_PATH label "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  wendar_target_name(name "${label}")
  wendar_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  set(target "test_${name}")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE wendar_options test_main test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  # SERIAL: tests that follow a real program in real time run alone, not beside a machine full of other tests.
  # CI's run of each program as one process reads the marker beside the program.
  set(timeout "")
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  set(serial "")
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
    file(TOUCH "${CMAKE_CURRENT_BINARY_DIR}/${target}.runs-alone")
  else()
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}.runs-alone")
  endif()
  set(common DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${serial} ${timeout})
  if(ARG_SLOW)
    gtest_discover_tests(${target} ${common} TEST_LIST ${target}_slow PROPERTIES LABELS "${label}" ${properties})
  elseif(ARG_SLOW_TESTS)
    list(JOIN ARG_SLOW_TESTS ":" slow)
    gtest_discover_tests(${target} ${common} TEST_FILTER "${slow}" TEST_LIST ${target}_slow
                         PROPERTIES LABELS "${label}" ${properties})
    gtest_discover_tests(${target} ${common} TEST_FILTER "-${slow}" PROPERTIES LABELS "${label}" ${properties})
  else()
    gtest_discover_tests(${target} ${common} PROPERTIES LABELS "${label}" ${properties})
  endif()
  if(ARG_SLOW OR ARG_SLOW_TESTS)
    # The discovered tests take only one label through the discovery's properties: a second one is given by a
    # script that ctest reads after the discovery's own.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_slow.cmake")
    file(CONFIGURE OUTPUT "${script}" @ONLY CONTENT [=[
foreach(test IN LISTS @target@_slow)
  set_tests_properties("${test}" PROPERTIES LABELS "@label@;slow")
endforeach()
]=])
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# wendar_bench(DEPS <targets...>)
# In bench/<name>/: one benchmark program whose figures print as "name value".
function(wendar_bench)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}/bench" "${CMAKE_CURRENT_SOURCE_DIR}")
  wendar_target_name(name "${path}")
  wendar_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  set(target "bench_${name}")
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE wendar_options bench_support ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY WENDAR_BENCHES "${target}")
endfunction()

# wendar_fuzz(NAME <name> SOURCES <files...> DEPS <targets...> [RUNS <n>])
# A fuzz target (LLVMFuzzerTestOneInput). Under g++ it is linked with a
# replaying driver that feeds it seeded random and mutated inputs; ctest runs
# it with the label "fuzz" for a bounded number of inputs (20,000, or RUNS for
# a target whose every input starts a whole data set).
function(wendar_fuzz)
  cmake_parse_arguments(ARG "" "NAME;RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  set(target "fuzz_${ARG_NAME}")
  add_executable(${target} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY WENDAR_FUZZ_TARGETS "${target}")
  if(WENDAR_LIBFUZZER)
    # Run under ctest, a target only replays a short burst; scripts/fuzz runs it for real.
    target_link_libraries(${target} PRIVATE wendar_options ${ARG_DEPS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_test(NAME "fuzz.${ARG_NAME}" COMMAND ${target} -runs=2000 -seed=1)
  else()
    target_link_libraries(${target} PRIVATE wendar_options fuzz_driver ${ARG_DEPS})
    add_test(NAME "fuzz.${ARG_NAME}" COMMAND ${target} --runs=${ARG_RUNS})
  endif()
  set_tests_properties("fuzz.${ARG_NAME}" PROPERTIES LABELS "fuzz")
  if(WENDAR_SANITIZE)
    # Under the sanitizers an input runs some seven times slower: the data file target's 20,000 take six to ten
    # minutes beside the other tests, more than the default limit of a test.
    set_tests_properties("fuzz.${ARG_NAME}" PROPERTIES TIMEOUT 1800)
  endif()
  # Every input that once made the target fail stays in its failures/ folder and is replayed.
  file(GLOB failures CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/failures/*")
  if(failures)
    add_test(NAME "fuzz.${ARG_NAME}.failures" COMMAND ${target} ${failures})
    set_tests_properties("fuzz.${ARG_NAME}.failures" PROPERTIES LABELS "fuzz")
  endif()
endfunction()

# The layer check: no source of a library includes a library that it is not linked to. What each library may
# include is what CMake links it to, directly or through the libraries it links: layer-deps.txt in the build folder
# holds it, one line a library ("folder: folder folder ..."), for scripts/layer-check. A library that links one of a
# higher rank in cmake/layers.txt stops the configuration, so that the order of the folders and the links agree.
function(wendar_layer_check)
  wendar_layer_folders(order)
  get_property(libraries GLOBAL PROPERTY WENDAR_LIBRARIES)
  set(lines "")
  foreach(path IN LISTS libraries)
    list(FIND order "${path}" rank)
    wendar_target_name(target "${path}")
    get_property(direct GLOBAL PROPERTY "WENDAR_LINKS_${target}")
    foreach(dep IN LISTS direct)
      # Target names turn '/' into '_'; the folder is the listed one whose target name it is.
      set(dep_folder "")
      foreach(candidate IN LISTS libraries)
        wendar_target_name(candidate_target "${candidate}")
        if(candidate_target STREQUAL dep)
          set(dep_folder "${candidate}")
        endif()
      endforeach()
      if(dep_folder)
        list(FIND order "${dep_folder}" dep_rank)
        if(dep_rank GREATER rank)
          message(FATAL_ERROR "${path} links ${dep_folder}, which stands above it in cmake/layers.txt")
        endif()
      endif()
    endforeach()
    # Everything that the library links, through any number of others.
    set(reached "")
    set(pending ${direct})
    while(pending)
      list(POP_FRONT pending dep)
      if(dep IN_LIST reached OR NOT TARGET "${dep}")
        continue()
      endif()
      get_property(known GLOBAL PROPERTY "WENDAR_LINKS_${dep}" SET)
      if(NOT known)
        continue()
      endif()
      list(APPEND reached "${dep}")
      get_property(further GLOBAL PROPERTY "WENDAR_LINKS_${dep}")
      list(APPEND pending ${further})
    endwhile()
    set(folders "")
    foreach(candidate IN LISTS libraries)
      wendar_target_name(candidate_target "${candidate}")
      if(candidate_target IN_LIST reached)
        list(APPEND folders "${candidate}")
      endif()
    endforeach()
    list(JOIN folders " " joined)
    string(APPEND lines "${path}: ${joined}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/layer-deps.txt" CONTENT "${lines}")
  add_custom_target(layer_check ALL
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/layer-check" --deps "${CMAKE_BINARY_DIR}/layer-deps.txt"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Checking that no library includes one that it is not linked to"
    VERBATIM)
endfunction()

# The library folders in layer order (cmake/layers.txt).
function(wendar_layer_folders out)
  file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/layers.txt" lines REGEX "^[0-9]")
  set(folders "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9]+[ \t]+" "" folder "${line}")
    list(APPEND folders "${folder}")
  endforeach()
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# Adds <root>/<folder> for every library folder, in layer order, that exists
# there with a CMakeLists.txt.
function(wendar_add_layer_folders root)
  wendar_layer_folders(folders)
  foreach(folder IN LISTS folders)
    if(EXISTS "${root}/${folder}/CMakeLists.txt")
      add_subdirectory("${root}/${folder}" "${CMAKE_CURRENT_BINARY_DIR}/${folder}")
    endif()
  endforeach()
endfunction()

# Adds every direct subfolder of the current folder that holds a CMakeLists.txt.
function(wendar_add_all_subfolders)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
