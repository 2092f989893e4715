# Shared target helpers.

set(QUIL_WARNINGS -Wall -Wextra)

# quil_library(<target> [DEPS <targets...>] [PUBLIC_DEPS ...] [SOURCES ...])
# A static library made of every .cpp directly in the calling folder (plus any
# SOURCES given). Headers are included as "<folder>/<name>.h" from the source root.
function(quil_library target)
  cmake_parse_arguments(Q "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(APPEND _src ${Q_SOURCES})
  if(_src)
    add_library(${target} STATIC ${_src})
    target_compile_options(${target} PRIVATE ${QUIL_WARNINGS})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${Q_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${Q_DEPS} Threads::Threads)
  endif()
endfunction()

# quil_app_sources([SOURCES ...]): adds every .cpp directly in the calling
# folder (plus any SOURCES given) to the one application library quillom_app.
function(quil_app_sources)
  cmake_parse_arguments(Q "" "" "SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(APPEND _src ${Q_SOURCES})
  if(_src)
    target_sources(quillom_app PRIVATE ${_src})
  endif()
endfunction()

# Seconds one test may run before CTest ends it; scripts/test passes the same
# figure for any test without the property.
set(QUIL_TEST_TIMEOUT 120)

# quil_test(<target> DEPS <libraries...> [LABELS gl] [TIMEOUT seconds])
# A GoogleTest executable of every .cpp in the calling folder and in its room
# sub-folders (those without a CMakeLists.txt of their own), discovered by CTest.
# Its main (tests/support) fails any dialog that the test does not answer.
# LABELS gl: each test process gets a display server of its own (the test
# main starts Xvfb for it), so these tests run side by side with the rest.
function(quil_test target)
  cmake_parse_arguments(Q "" "TIMEOUT" "DEPS;LABELS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _rooms LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_room ${_rooms})
    if(IS_DIRECTORY ${_room} AND NOT EXISTS ${_room}/CMakeLists.txt)
      file(GLOB _room_src CONFIGURE_DEPENDS ${_room}/*.cpp)
      list(APPEND _src ${_room_src})
    endif()
  endforeach()
  if(NOT _src)
    return()
  endif()
  add_executable(${target} ${_src})
  target_compile_options(${target} PRIVATE ${QUIL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${Q_DEPS} quil_test_main quil_test_support GTest::gtest GTest::gmock)
  # TIMEOUT: seconds for each test where the default is too short (a road
  # of many strokes in the real program on a busy machine).
  if(Q_TIMEOUT)
    # The test's own limit, for scripts that end themselves before CTest
    # ends them (a stuck step is then reported by name).
    target_compile_definitions(${target} PRIVATE QUIL_TEST_SECONDS=${Q_TIMEOUT})
  else()
    set(Q_TIMEOUT ${QUIL_TEST_TIMEOUT})
  endif()
  set(_props TIMEOUT ${Q_TIMEOUT})
  if(Q_LABELS)
    list(APPEND _props LABELS "${Q_LABELS}")
  endif()
  if("gl" IN_LIST Q_LABELS)
    list(APPEND _props ENVIRONMENT QUIL_TEST_OWN_DISPLAY=1)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 300 DISCOVERY_MODE PRE_TEST PROPERTIES ${_props})
endfunction()

# quil_bench(<target> DEPS <libraries...>): a Google Benchmark program of every
# .cpp in the calling folder; built with the rest, run only by scripts/bench.
# With QUIL_BENCH_IN_ALL off they are built only when named (saves disk on
# working copies that only run the tests).
option(QUIL_BENCH_IN_ALL "Build the benchmark programs with the default target" ON)
function(quil_bench target)
  cmake_parse_arguments(Q "" "" "DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  if(QUIL_BENCH_IN_ALL)
    add_executable(${target} ${_src})
  else()
    add_executable(${target} EXCLUDE_FROM_ALL ${_src})
  endif()
  target_compile_options(${target} PRIVATE ${QUIL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${Q_DEPS} benchmark::benchmark benchmark::benchmark_main)
  # Each program links the whole application library; with its debug sections
  # one weighs some 200 MB and the lot fills a CI disk. Timings need none.
  target_link_options(${target} PRIVATE -Wl,--strip-debug)
endfunction()
