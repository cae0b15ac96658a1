# Checks the includes of every source, and the libraries every target links,
# against the layers of the program.
#
#   cmake -DROOT=<source dir> -DRULES=order|qt -P CheckLayering.cmake
#
# RULES=order: a file of a layer includes headers of its own layer and of the
# layers it may depend on (docs/ARCHITECTURE.md), never of a layer above it.
# The tests, benchmarks and fuzz targets of a layer may include what the layer
# may, the test helpers of their own layer and of the layers it may depend on
# (a window test above drives a lower layer's windows as its tests do), and
# tests/support.
#
# RULES=qt: of the program's code only platform/vcl includes Qt headers, and
# a public header directly in platform/vcl/ neither includes Qt nor names a Qt
# type (outside its comments): the headers that face Qt lie in
# platform/vcl/private/, and only the sources of platform/vcl and its own
# tests, benchmarks and fuzz targets include those. The tests and fuzz targets
# of the layers over the window layer reach it through its public headers
# alone (SimulatedInput drives its windows); their benchmarks may include Qt
# to measure the layer beside Qt's own widgets, and the window tests' entry
# point may, as it creates the QApplication.
#
# Both rules: what only tests, benchmarks and fuzz targets use lies in a
# layer's testing/ directory (platform/vcl/testing, platform/os/testing),
# whose libraries are named <layer>_testing. The shipped code never includes
# it and no shipped library or program links it: a CMakeLists.txt of a
# layer's own code names no *_testing target outside the testing/ directory.
# A layer's testing code keeps to the layer's order like its own code and
# may be included by the tests, benchmarks and fuzz targets (and by
# tests/support) that may include the layer; the headers directly in
# platform/vcl/testing/ name no Qt type, as the layer's public headers.
#
# Every breach is listed as "file:line: what"; any breach fails the check.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT RULES)
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -DRULES=order|qt -P CheckLayering.cmake")
endif()

# The layers, most specific first, and the layers each may depend on
# directly. kq/file and kq/index call each other.
set(layers
    app dbui reports grid database engine
    kq/startup kq/clustered kq/text kq/index kq/file kq/core
    platform/vcl platform/os)
set(deps_app dbui reports grid database engine kq/startup kq/clustered kq/text kq/index kq/file
             kq/core platform/vcl platform/os)
set(deps_dbui reports database grid)
set(deps_reports engine database grid)
set(deps_grid grid/control grid/parts grid/base grid/support)
set(deps_database engine kq/clustered kq/text kq/index kq/file kq/core)
set(deps_engine kq/core)
set(deps_kq/startup kq/clustered kq/text kq/index kq/file kq/core)
set(deps_kq/clustered kq/file kq/index)
set(deps_kq/text kq/file kq/index)
set(deps_kq/index kq/file)
set(deps_kq/file kq/core kq/index)
set(deps_kq/core platform/os)
set(deps_platform/vcl platform/os)
set(deps_platform/os "")
# The grid's rooms, each a layer of its own inside grid, which stands for
# them all to the layers above. The grid and its columns, rows and cells are
# one library and call each other; the base grid window's tests and
# benchmarks draw through the shared canvas of support.
list(PREPEND layers grid/control grid/parts grid/base grid/support)
set(deps_grid/control grid/parts grid/base grid/support platform/vcl platform/os)
set(deps_grid/parts grid/control grid/base grid/support platform/vcl platform/os)
set(deps_grid/base grid/support platform/vcl platform/os)
set(deps_grid/support platform/vcl platform/os)
# tests/support serves the tests of every layer from kq/core up.
set(deps_tests/support kq/core platform/os)

# The layers a layer may include: itself and everything it reaches.
function(reachable layer out)
  set(seen ${layer})
  set(queue ${layer})
  while(queue)
    list(POP_FRONT queue current)
    foreach(next IN LISTS deps_${current})
      if(NOT next IN_LIST seen)
        list(APPEND seen ${next})
        list(APPEND queue ${next})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Splits a path relative to the root into its layer and its kind: "code" for
# the layer's own directory, "testing" for a testing/ directory in it, "test"
# for tests/, bench/ and fuzz/ of it, "support" for tests/support; an empty
# layer for anything else.
function(classify path layer_out kind_out)
  set(layer "")
  set(kind "")
  if(path MATCHES "^tests/support/")
    set(layer tests/support)
    set(kind support)
  else()
    set(rest "${path}")
    set(kind code)
    if(path MATCHES "^(tests|bench|fuzz)/(.*)$")
      set(rest "${CMAKE_MATCH_2}")
      set(kind test)
    endif()
    foreach(candidate IN LISTS layers)
      string(LENGTH "${candidate}/" length)
      string(SUBSTRING "${rest}" 0 ${length} head)
      if(head STREQUAL "${candidate}/")
        set(layer ${candidate})
        break()
      endif()
    endforeach()
    if(kind STREQUAL "code" AND NOT layer STREQUAL "" AND rest MATCHES "(^|/)testing/")
      set(kind testing)
    endif()
  endif()
  set(${layer_out} "${layer}" PARENT_SCOPE)
  set(${kind_out} "${kind}" PARENT_SCOPE)
endfunction()

set(breaches "")
set(checked 0)
# Only the source directories are read, never a build directory.
set(sources "")
foreach(top IN ITEMS app dbui reports grid database engine kq platform tests bench fuzz)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" LIST_DIRECTORIES false
       "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
  list(APPEND sources ${found})
endforeach()
foreach(source IN LISTS sources)
  classify("${source}" layer kind)
  if(layer STREQUAL "")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  reachable(${layer} allowed)
  get_filename_component(dir "${source}" DIRECTORY)
  file(STRINGS "${ROOT}/${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(RULES STREQUAL "qt" AND source MATCHES "^platform/vcl/(testing/)?[^/]+\\.h$")
      # A public header of the window layer names no Qt type, not even
      # declared ahead: a comment may speak of Qt.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(NOT code MATCHES "^[ \t]*#" AND code MATCHES "(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9_]*|Qt::)")
        list(APPEND breaches
             "${source}:${number}: a public header of platform/vcl names ${CMAKE_MATCH_2}")
      endif()
    endif()
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(open "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")

    if(RULES STREQUAL "qt")
      set(public_header FALSE)
      if(source MATCHES "^platform/vcl/(testing/)?[^/]+\\.h$")
        set(public_header TRUE)
      endif()
      if(open STREQUAL "<" AND header MATCHES "^Q")
        if(public_header)
          list(APPEND breaches
               "${source}:${number}: a public header of platform/vcl includes <${header}>")
        elseif(layer STREQUAL "platform/vcl")
          # The layer's sources, private headers, tests, benchmarks and fuzz
          # targets.
        elseif(source STREQUAL "tests/support/QtTestMain.cpp")
        elseif(source MATCHES "^bench/" AND "platform/vcl" IN_LIST allowed)
          # Benchmarks of a layer over the window layer measure it beside
          # Qt's own widgets.
        else()
          list(APPEND breaches "${source}:${number}: includes <${header}> outside platform/vcl")
        endif()
      elseif(open STREQUAL "\"" AND header MATCHES "^platform/vcl/private/")
        if(public_header)
          list(APPEND breaches
               "${source}:${number}: a public header of platform/vcl includes \"${header}\"")
        elseif(NOT layer STREQUAL "platform/vcl")
          list(APPEND breaches
               "${source}:${number}: includes \"${header}\" outside platform/vcl")
        endif()
      endif()
      continue()
    endif()

    if(NOT open STREQUAL "\"")
      continue()
    endif()
    # A quoted include is found beside the file first, then at the root.
    if(EXISTS "${ROOT}/${dir}/${header}")
      set(target "${dir}/${header}")
    else()
      set(target "${header}")
    endif()
    cmake_path(NORMAL_PATH target)
    classify("${target}" target_layer target_kind)
    if(target_layer STREQUAL "")
      continue()
    endif()
    set(ok FALSE)
    if(target_kind STREQUAL "code")
      if(target_layer IN_LIST allowed)
        set(ok TRUE)
      endif()
      # The parts' own sources reach the grid through their link
      # (grid/parts/TtsGridPartsLink.h), never through the grid's headers;
      # the parts and the grid still link as one library.
      if(kind STREQUAL "code" AND layer STREQUAL "grid/parts" AND target_layer STREQUAL "grid/control")
        set(ok FALSE)
      endif()
    elseif(target_kind STREQUAL "testing")
      # Never the shipped code; the testing code, the tests and their
      # support as the layer's own headers.
      if(NOT kind STREQUAL "code" AND target_layer IN_LIST allowed)
        set(ok TRUE)
      endif()
    elseif(target_kind STREQUAL "support")
      if(NOT kind STREQUAL "code")
        set(ok TRUE)
      endif()
    else() # a test helper: the tests of its own layer and of the layers above it
      if(kind STREQUAL "test" AND (target_layer STREQUAL layer OR target_layer IN_LIST allowed))
        set(ok TRUE)
      endif()
    endif()
    if(NOT ok)
      if(kind STREQUAL "code")
        set(who "${layer}")
      elseif(kind STREQUAL "testing")
        set(who "the testing code of ${layer}")
      elseif(kind STREQUAL "support")
        set(who "tests/support")
      else()
        set(who "a test of ${layer}")
      endif()
      list(APPEND breaches "${source}:${number}: ${who} includes \"${header}\"")
    endif()
  endforeach()
endforeach()

# The libraries each target links (the DEPS of perlix_library, perlix_test,
# perlix_bench, perlix_fuzz) follow the same order: a target named kq_core is
# the layer kq/core, grid_base is in grid.
if(RULES STREQUAL "order")
  set(lists "")
  foreach(top IN ITEMS app dbui reports grid database engine kq platform tests bench fuzz)
    file(GLOB_RECURSE found RELATIVE "${ROOT}" LIST_DIRECTORIES false
         "${ROOT}/${top}/CMakeLists.txt")
    list(APPEND lists ${found})
  endforeach()
  foreach(cmakelists IN LISTS lists)
    classify("${cmakelists}" layer kind)
    if(layer STREQUAL "" OR kind STREQUAL "support")
      continue()
    endif()
    reachable(${layer} allowed)
    file(STRINGS "${ROOT}/${cmakelists}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # The shipped code links no testing library, through DEPS or
      # otherwise (the program's own target_link_libraries).
      string(REGEX REPLACE "#.*$" "" code "${line}")
      if(kind STREQUAL "code" AND code MATCHES "(^|[^A-Za-z0-9_])([A-Za-z0-9_]+_testing)([^A-Za-z0-9_]|$)")
        list(APPEND breaches "${cmakelists}:${number}: the shipped ${layer} links ${CMAKE_MATCH_2}")
        continue()
      endif()
      if(NOT line MATCHES "[ \t(]DEPS[ \t]+([^)]*)")
        continue()
      endif()
      string(REGEX REPLACE "[ \t]+" ";" names "${CMAKE_MATCH_1}")
      foreach(name IN LISTS names)
        string(REPLACE "_" "/" path "${name}")
        classify("${path}/" target_layer target_kind)
        if(target_layer STREQUAL "" OR target_layer IN_LIST allowed)
          continue()
        endif()
        list(APPEND breaches "${cmakelists}:${number}: ${layer} links ${name}")
      endforeach()
    endforeach()
  endforeach()
endif()

if(checked EQUAL 0)
  message(FATAL_ERROR "No sources found under ${ROOT}.")
endif()
list(LENGTH breaches count)
if(count GREATER 0)
  list(JOIN breaches "\n" text)
  message("${text}")
  message(FATAL_ERROR "${count} breach(es) of the layering (${RULES}) above.")
endif()
message(STATUS "${checked} files keep the layering (${RULES}).")
