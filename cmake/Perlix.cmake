# Shared helpers for the project's targets: warnings, sanitizers and the
# one-line declaration of a layer library or a test executable.

set(PERLIX_WARNINGS -Wall -Wextra -Werror)

# Compile options for the test executables' own sources only, given after
# the build type's: CI builds the test code without optimisation, since the
# tests' time is spent in the libraries, which keep their build's level.
set(PERLIX_TEST_COMPILE_OPTIONS "" CACHE STRING
    "Extra compile options for the test executables' own sources (e.g. -O0)")

if(PERLIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Each library and test executable parses the standard headers the project
# uses most once, as a precompiled header, instead of once per source file:
# they are most of what a source file costs to compile, so a build from a
# cold cache takes much less time. The test executables precompile
# GoogleTest with them, the window layer Qt's widgets. A target of one or
# two files gains nothing from it.
#
# GCC 12 stops treating the standard library as a system header once it
# comes from a precompiled header, and its optimiser's bounds and overflow
# checks then report std::string's inlined copies in our sources: false
# positives it otherwise keeps quiet. So under GCC only targets built
# without optimisation precompile: the libraries never do, the test
# executables only when their flags end at -O0 (or name no level), as with
# a Debug build or PERLIX_TEST_COMPILE_OPTIONS=-O0. An optimised build type
# with tests then builds with every warning as an error, as CI's does.
option(PERLIX_PRECOMPILE "Precompile the common standard headers of each target" ON)
set(PERLIX_PRECOMPILED
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <exception> <functional> <limits> <map> <memory> <optional> <set> <span>
  <stdexcept> <string> <string_view> <utility> <vector>)
# The window layer's sources, which alone see Qt, start from its widgets.
set(PERLIX_PRECOMPILED_QT <QApplication> <QEvent> <QImage> <QObject> <QPainter> <QWidget>)

# The test executables compile as unity builds: CMake joins each one's
# sources, this many at a time, into a few large sources. A test source
# spends most of its compile instantiating GoogleTest's, Qt's and the
# standard library's templates and generating code for the same inline
# functions as its neighbours; joined, that is done once per batch, and a
# build from a cold cache takes much less time. The sources' helpers then
# share one anonymous namespace, so two files of one executable do not
# define the same name. 0 (or OFF) compiles each source on its own.
set(PERLIX_TEST_UNITY_BATCH 16 CACHE STRING
    "Test sources joined into one unity source (0 or OFF: each compiled on its own)")

# perlix_test_optimised(<out>)
# Sets <out> to TRUE when the test executables' own sources are compiled
# with optimisation: the last -O option among the general flags, the build
# type's and PERLIX_TEST_COMPILE_OPTIONS is other than -O0.
function(perlix_test_optimised out)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}} ${PERLIX_TEST_COMPILE_OPTIONS}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(level "")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-O")
      set(level "${flag}")
    endif()
  endforeach()
  if(level STREQUAL "" OR level STREQUAL "-O0")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# perlix_precompile(<target> <sources> [OPTIMISED] [headers ...])
# OPTIMISED: the target is built with optimisation.
function(perlix_precompile target sources)
  cmake_parse_arguments(ARG "OPTIMISED" "" "" ${ARGN})
  list(LENGTH sources count)
  if(NOT PERLIX_PRECOMPILE OR count LESS 3)
    return()
  endif()
  if(ARG_OPTIMISED AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${PERLIX_PRECOMPILED} ${ARG_UNPARSED_ARGUMENTS})
  # Without its time stamp clang's precompiled header can be cached.
  target_compile_options(${target} PRIVATE
    "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()

# The .cpp files of the calling directory, for targets that take them all.
macro(perlix_glob_sources out)
  file(GLOB ${out} CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
endmacro()

# perlix_library(<target> [SOURCES ...] [DEPS ...] [QT])
# A static library for one layer directory, made of the directory's .cpp
# files unless SOURCES names them. The project root is its include root, so
# headers are included as "kq/core/KqString.h". A directory that holds only
# headers yet gives an interface library. QT links Qt privately: only the
# library's own sources see Qt's headers, and what depends on the library
# builds without them.
function(perlix_library target)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    perlix_glob_sources(ARG_SOURCES)
  endif()
  if(NOT ARG_SOURCES)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    if(ARG_QT)
      target_link_libraries(${target} INTERFACE Qt6::Widgets)
    endif()
    return()
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  # tests/layering links every such library with only what it depends on.
  set_property(GLOBAL APPEND PROPERTY PERLIX_LIBRARIES ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PERLIX_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(NOT ARG_QT)
    perlix_precompile(${target} "${ARG_SOURCES}" OPTIMISED)
  endif()
  if(ARG_QT)
    perlix_precompile(${target} "${ARG_SOURCES}" OPTIMISED ${PERLIX_PRECOMPILED_QT})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
endfunction()

# CTest's resources, where scripts/test.sh gives CTest their spec: each
# test that computes takes one of the cores, each X test (tests/app) one of
# the displays, of which there are more than cores: an X test mostly waits
# on its X server and its own pauses, and waits beside the computing tests
# instead of holding a core. Without a spec CTest ignores them.
set(PERLIX_COMPUTING_TEST_RESOURCES "cores:1")

# perlix_test(<target> [SOURCES ...] [DEPS ...] [QT] [SHARDS n])
# A GoogleTest executable, made of the directory's .cpp files unless SOURCES
# names them. Window tests run on Qt's offscreen platform so that no display
# is needed.
#
# By default each case is its own CTest test, so that `ctest -R` picks single
# cases. With PERLIX_TEST_SHARDS set to n, the executable is registered as n
# CTest tests instead (SHARDS overrides n for one executable), each running
# every n-th case in one process: the start of a process (and of a
# QApplication) then no longer costs more than the cases themselves, which
# matters under the sanitizers.
function(perlix_test target)
  cmake_parse_arguments(ARG "QT" "SHARDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    perlix_glob_sources(ARG_SOURCES)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS ${PERLIX_TEST_SHARDS})
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${PERLIX_WARNINGS} ${PERLIX_TEST_COMPILE_OPTIONS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(PERLIX_TEST_UNITY_BATCH)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PERLIX_TEST_UNITY_BATCH})
    # GCC warns of a class with linkage whose base lies in an anonymous
    # namespace when the class is defined in an included file, as if that
    # file were a header that other sources include too. In a unity source
    # every test source is such a file, and a TEST's class derives from its
    # fixture in the source's anonymous namespace: spurious warnings, since
    # the source is included into this one translation unit only.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  perlix_test_optimised(optimised)
  if(optimised)
    perlix_precompile(${target} "${ARG_SOURCES}" OPTIMISED <gtest/gtest.h>)
  else()
    perlix_precompile(${target} "${ARG_SOURCES}" <gtest/gtest.h>)
  endif()
  if(ARG_QT)
    # Window tests need a QApplication before the first widget exists. Its
    # entry point is compiled once for every window test.
    if(NOT TARGET perlix_qt_test_main)
      add_library(perlix_qt_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
      target_compile_options(perlix_qt_test_main PRIVATE ${PERLIX_WARNINGS}
                             ${PERLIX_TEST_COMPILE_OPTIONS})
      target_link_libraries(perlix_qt_test_main PUBLIC GTest::gtest Qt6::Widgets)
    endif()
    target_link_libraries(${target} PRIVATE perlix_qt_test_main)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  if(ARG_SHARDS GREATER 0)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(name ${target})
      if(ARG_SHARDS GREATER 1)
        set(name ${target}/${shard})
      endif()
      add_test(NAME ${name} COMMAND ${target} --gtest_brief=1
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS ${PERLIX_COMPUTING_TEST_RESOURCES}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    # Cases of a value-parameterized test are named by their own names,
    # never by the bytes of their parameter (which hold pointers and change
    # from one build to the next).
    gtest_discover_tests(${target}
      NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES RESOURCE_GROUPS ${PERLIX_COMPUTING_TEST_RESOURCES} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# perlix_bench(<target> SOURCES ... [DEPS ...] [QT])
# A Google Benchmark executable; built with PERLIX_BUILD_BENCH, never run by CI.
function(perlix_bench target)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${PERLIX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
  endif()
endfunction()

# perlix_fuzz(<target> SOURCES ... [DEPS ...])
# A libFuzzer target named fuzz_<name>; its seed corpus, if any, lies in
# fuzz/corpus/<name>.
function(perlix_fuzz target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${PERLIX_WARNINGS} -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_all ${target})
endfunction()
