# Runs the layering check over a small tree of made-up files, some breaking
# the rules and some keeping them, and fails unless the check names exactly
# the breaking ones.
#
#   cmake -DCHECK=<CheckLayering.cmake> -DWORK=<scratch dir> -P CheckLayeringSelfTest.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
# path|contents; a "!" after the path marks a file that breaks the order of
# the layers, a "%" one that breaks the rule on Qt: the check must name it.
set(files
    "engine/Up.cpp!|#include \"database/Catalogue.h\""
    "engine/CMakeLists.txt!|perlix_library(engine DEPS kq_core database)"
    "database/CMakeLists.txt|perlix_library(database DEPS engine kq_core)"
    "tests/grid/CMakeLists.txt|perlix_test(test_grid QT DEPS grid_base grid_support)"
    "bench/kq/core/CMakeLists.txt!|perlix_bench(bench_kq SOURCES B.cpp DEPS kq_text)"
    "engine/Down.cpp|#include \"kq/core/KqString.h\""
    "engine/Beside.cpp|#include \"Down.h\""
    "engine/Down.h|"
    "database/Catalogue.h|#include \"engine/RawDataSource.h\""
    "kq/core/KqString.h|#include \"platform/os/OsFile.h\""
    "kq/core/Sideways.cpp!|#include \"kq/file/KqFile.h\""
    "kq/file/KqFile.h|#include \"kq/index/KqIndex.h\""
    "grid/Cell.cpp|#include \"platform/vcl/TCanvas.h\""
    "grid/Table.cpp!|#include \"database/Catalogue.h\""
    "grid/support/Sets.cpp!|#include \"grid/parts/TtsCol.h\""
    "grid/base/Window.cpp!|#include \"grid/control/TtsGrid.h\""
    "grid/parts/TtsCell.cpp!|#include \"grid/control/TtsBaseGrid.h\""
    "grid/parts/TtsGridCols.cpp|#include \"grid/parts/TtsGridPartsLink.h\""
    "grid/control/TtsGrid.cpp|#include \"grid/base/Window.h\""
    "grid/support/CMakeLists.txt!|perlix_library(grid_support DEPS grid_control)"
    "dbui/Window.cpp|#include \"reports/Report.h\""
    "dbui/Host.cpp!|#include \"app/TfrmMain.h\""
    "app/Menu.cpp|#include \"dbui/Window.h\""
    "reports/Edit.cpp!|#include \"dbui/Window.h\""
    "tests/engine/Fixture.h|#include \"tests/support/ScratchDir.h\""
    "tests/engine/Case.cpp!|#include \"reports/Report.h\""
    "bench/engine/Bench.cpp|#include \"tests/engine/Fixture.h\""
    "tests/reports/Flow.cpp|#include \"tests/engine/Fixture.h\""
    "bench/kq/core/Bench.cpp!|#include \"tests/engine/Fixture.h\""
    "engine/Helper.cpp!|#include \"tests/support/ScratchDir.h\""
    "grid/Paint.cpp%|#include <QPainter>"
    "platform/vcl/TFont.h%|#include <QFont>"
    "platform/vcl/TImage.h%|class QImage\\;"
    "platform/vcl/TMenu.h%|    QMenu *Menu() const\\;"
    "platform/vcl/TKeys.h%|    int Key = Qt::Key_Return\\;"
    "platform/vcl/TRegion.h|    const TRect &Bounds() const\\; // the bounding box of the QRegion"
    "platform/vcl/TBridged.h%|#include \"platform/vcl/private/FontBridge.h\""
    "platform/vcl/private/FontBridge.h|#include <QFont>"
    "platform/vcl/TFont.cpp|#include \"platform/vcl/private/FontBridge.h\""
    "tests/platform/vcl/FontTest.cpp|#include <QFont>"
    "tests/platform/vcl/BridgeTest.cpp|#include \"platform/vcl/private/FontBridge.h\""
    "bench/platform/vcl/FontBench.cpp|#include \"platform/vcl/private/FontBridge.h\""
    "tests/grid/MouseTest.cpp%|#include <QMouseEvent>"
    "tests/grid/PixelTest.cpp%|#include \"platform/vcl/private/FontBridge.h\""
    "grid/Window.cpp%|#include \"platform/vcl/private/FontBridge.h\""
    "fuzz/grid/Fuzz.cpp%|#include <QImage>"
    "bench/grid/TableBench.cpp|#include <QTableWidget>"
    "bench/grid/Peek.cpp%|#include \"platform/vcl/private/FontBridge.h\""
    "tests/engine/TextTest.cpp%|#include <QString>"
    "fuzz/kq/core/Fuzz.cpp%|#include <QByteArray>"
    "platform/os/testing/OsFault.cpp|#include \"platform/os/OsFault.h\""
    "platform/os/testing/CMakeLists.txt|perlix_library(platform_os_testing DEPS platform_os)"
    "platform/os/Writer.cpp!|#include \"platform/os/testing/OsFault.h\""
    "platform/vcl/testing/Input.cpp|#include \"platform/os/testing/OsFault.h\""
    "platform/vcl/testing/Script.cpp|#include <QDesktopServices>"
    "platform/vcl/testing/Input.h%|#include <QKeyEvent>"
    "app/Play.cpp!|#include \"platform/vcl/testing/Input.h\""
    "app/CMakeLists.txt!|target_link_libraries(perlix PRIVATE app platform_vcl_testing)"
    "dbui/CMakeLists.txt!|perlix_library(dbui DEPS reports platform_os_testing) # not in a comment"
    "kq/core/testing/Sweep.cpp!|#include \"platform/vcl/testing/Input.h\""
    "tests/support/Sweep.h|#include \"platform/os/testing/OsFault.h\""
    "tests/app/CMakeLists.txt|perlix_test(test_app QT DEPS app platform_vcl_testing)"
    "tests/app/Drive.cpp|#include \"platform/vcl/testing/Input.h\""
    "fuzz/engine/Fuzz.cpp!|#include \"platform/vcl/testing/Input.h\"")
set(expected_order "")
set(expected_qt "")
foreach(entry IN LISTS files)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} path)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 contents)
  if(path MATCHES "!$")
    string(REGEX REPLACE "!$" "" path "${path}")
    list(APPEND expected_order "${path}:1:")
  elseif(path MATCHES "%$")
    string(REGEX REPLACE "%$" "" path "${path}")
    list(APPEND expected_qt "${path}:1:")
  endif()
  file(WRITE "${WORK}/${path}" "${contents}\n")
endforeach()

foreach(rules IN ITEMS order qt)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DRULES=${rules} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(report "${out}${err}")
  if(result EQUAL 0)
    message(FATAL_ERROR "The ${rules} check passed a tree that breaks it:\n${report}")
  endif()
  string(REGEX MATCHALL "[A-Za-z/._]+:1:" named "${report}")
  list(SORT named)
  set(expected ${expected_${rules}})
  list(SORT expected)
  if(NOT named STREQUAL expected)
    message(FATAL_ERROR "The ${rules} check named\n  ${named}\ninstead of\n  ${expected}\n${report}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
