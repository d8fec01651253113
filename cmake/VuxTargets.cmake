# Shared compile settings and the helpers every folder uses to declare its
# library, its tests, benchmarks and fuzz targets.

add_library(vux_options INTERFACE)
target_compile_options(vux_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  # GCC 12 reports -Wrestrict falsely on inlined std::string concatenation.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${VUX_WERROR}>:-Werror>)
target_compile_definitions(vux_options INTERFACE _FILE_OFFSET_BITS=64)

if(VUX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VUX_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(VUX_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(VUX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a sanitizer report needs for its file:line frames;
  # full debug information doubles the objects and slows compiles and links.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-gline-tables-only)
    # lld links the instrumented programs in about half the time of the
    # default linker; the test programs' links end the build.
    find_program(VUX_LLD ld.lld)
    if(VUX_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endif()

# lld links the Release programs too, in well under half the CPU time of
# GNU ld (the test programs' links: 0.5 s instead of 1.3 s each).
if(NOT VUX_SANITIZE)
  find_program(VUX_LLD ld.lld)
  if(VUX_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# vux_library(<name> [DEPS <targets>...])
# Sources: src/*.cpp of the calling folder; public headers: include/.
function(vux_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vux_options)
endfunction()

# The demo resort and the harness installation converted once per ctest run
# into the fixture cache by the test SharedDemo (convert_cli's
# vux-shared-demo), for the test programs that declare SHARED_DEMO: their
# tests require it and find the program whose entries they read through
# VUX_SHARED_DEMO.
set(VUX_TEST_ENVIRONMENT "SDL_VIDEODRIVER=dummy")

# The test programs build from a few large sources instead of one per file:
# each test file spent much of its compile time parsing the googletest, gmock
# and json headers and generating the inline code all of them use (the GCC
# Release build of the gui tests: 158 s of CPU instead of 291 s). Files
# combined into one unit must not share file-local names
# (scripts/check_unity_units.py). VUX_TEST_UNITY_BATCH 0 (or 1 while editing
# a test file) compiles every test file on its own.
set(vux_unity_default 8)
set(VUX_TEST_UNITY_BATCH ${vux_unity_default} CACHE STRING "Test sources per compiled unit (0: no unity build)")
# Test files whose file-local helpers or using-directives clash with another
# file of their program: each is compiled on its own.
set(VUX_TEST_UNITY_OWN_UNIT
  audio/tests/playlist_test.cpp
  audio/tests/sound_bank_test.cpp
  audio/tests/sound_test.cpp
  automation/tests/world_hash_replay_test.cpp
  base/tests/cursor_file_test.cpp
  base/tests/file_message_test.cpp
  base/tests/image_test.cpp
  base/tests/image_tga_tiff_test.cpp
  base/tests/log_test.cpp
  base/tests/mp3_test.cpp
  base/tests/png_crc_test.cpp
  base/tests/png_inflate_test.cpp
  base/tests/png_read_test.cpp
  base/tests/refpack_test.cpp
  content/tests/catalog_test.cpp
  content/tests/save_forms_test.cpp
  convert/tests/cabinet_test.cpp
  convert/tests/cabinet_unshield_test.cpp
  convert/tests/catalog_test.cpp
  convert/tests/font_convert_test.cpp
  convert/tests/image_convert_test.cpp
  convert/tests/map_convert_test.cpp
  convert/tests/map_decode_test.cpp
  convert/tests/media_convert_test.cpp
  convert/tests/pack_manifest_test.cpp
  convert/tests/pe_file_test.cpp
  convert/tests/png_encode_test.cpp
  convert/tests/spool_test.cpp
  convert/tests/sprite_archive_test.cpp
  gui/tests/image_list_test.cpp
  gui/tests/leaves_test.cpp
  gui/tests/manager_test.cpp
  gui/tests/modes_test.cpp
  gui/tests/tooltip_credits_test.cpp
  gui/tests/value_controls_test.cpp
  gui/tests/variables_widget_test.cpp
  host/platform/tests/media_files_test.cpp
  host/shell/tests/config_test.cpp
  host/shell/tests/demo_play_test.cpp
  host/shell/tests/game_api_test.cpp
  host/shell/tests/game_test.cpp
  host/shell/tests/map_view_links_test.cpp
  host/shell/tests/old_saves_test.cpp
  host/shell/tests/pack_readers_test.cpp
  host/shell/tests/program_links_test.cpp
  host/shell/tests/program_test.cpp
  host/shell/tests/save_load_test.cpp
  host/shell/tests/settings_store_test.cpp
  host/shell/tests/startup_test.cpp
  host/shell/tests/world_test_state_test.cpp
  objects/tests/building_states_test.cpp
  objects/tests/building_work_test.cpp
  objects/tests/guest_destinations_test.cpp
  objects/tests/guest_digest_test.cpp
  objects/tests/guest_fights_test.cpp
  objects/tests/guest_search_test.cpp
  objects/tests/guest_walk_test.cpp
  objects/tests/object_queries_test.cpp
  objects/tests/scenery_test.cpp
  objects/tests/things_digest_test.cpp
  objects/tests/vehicle_test.cpp
  objects/tests/world_links_test.cpp
  render/tests/blit_test.cpp
  render/tests/text_table_test.cpp
  render/tests/ui_images_test.cpp
  scripting/tests/script_runtime_test.cpp
  scripting/tests/world_parse_test.cpp
  scripting/tests/world_vocabulary_test.cpp
  world/tests/route_search_test.cpp
)
function(vux_test_units name most)
  if(VUX_TEST_UNITY_BATCH GREATER 0)
    set(batch ${VUX_TEST_UNITY_BATCH})
    if(most AND batch GREATER most)
      set(batch ${most})
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    get_target_property(srcs ${name} SOURCES)
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST VUX_TEST_UNITY_OWN_UNIT)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# vux_tests(<name> [SHARED_DEMO] [UNITY_BATCH <n>] [LONG <tests>...]
#           [OUTSIDE_DATA | OUTSIDE_DATA_TESTS <tests>...] [DEPS <targets>...])
# One test program per folder from tests/*.cpp, each test registered with CTest.
# UNITY_BATCH caps VUX_TEST_UNITY_BATCH for the program.
# LONG names the program's longest tests (a minute or more under the
# sanitizers): they start first, also in a clean clone where ctest has no
# times of an earlier run.
# OUTSIDE_DATA labels all the program's tests outside-data (the readers of
# outside data and the save and load paths: what CI runs under the sanitizers
# on a small machine), OUTSIDE_DATA_TESTS those of its tests whose names
# start so (a suite "Suite", a test "Suite.Test"); the target outside-data
# builds the programs with such tests.
function(vux_tests name)
  if(NOT VUX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SHARED_DEMO;OUTSIDE_DATA" "UNITY_BATCH" "DEPS;LONG;OUTSIDE_DATA_TESTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vux_testsupport GTest::gtest GTest::gmock GTest::gtest_main vux_options)
  vux_test_units(${name} "${ARG_UNITY_BATCH}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    # CMake 3.25 flattens a list given here, so a second ENVIRONMENT entry
    # would be lost: the audio driver goes through ENVIRONMENT_MODIFICATION.
    PROPERTIES ENVIRONMENT "${VUX_TEST_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
  if(ARG_OUTSIDE_DATA OR ARG_OUTSIDE_DATA_TESTS)
    set_property(GLOBAL APPEND PROPERTY VUX_OUTSIDE_DATA_PROGRAMS ${name})
  endif()
  if(NOT ARG_SHARED_DEMO AND NOT ARG_LONG AND NOT ARG_OUTSIDE_DATA AND NOT ARG_OUTSIDE_DATA_TESTS)
    return()
  endif()
  # The discovered tests exist only when ctest reads their list, so the
  # properties that name single tests, and the second variable (which
  # PROPERTIES would flatten), are set by a file read after it.
  set(text "")
  if(ARG_SHARED_DEMO)
    string(APPEND text
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES FIXTURES_REQUIRED SharedDemo\n"
      "    ENVIRONMENT \"${VUX_TEST_ENVIRONMENT};VUX_SHARED_DEMO=$<TARGET_FILE:vux-shared-demo>\")\n"
      "endif()\n")
    set_property(GLOBAL APPEND PROPERTY VUX_SHARED_DEMO_TESTS ${name})
  endif()
  if(ARG_LONG)
    # A value-parameterized test's name ends in " # GetParam() = <index>".
    list(JOIN ARG_LONG "|" long)
    string(REPLACE "." "[.]" long "${long}")
    string(APPEND text
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  if(test MATCHES \"^(${long})( |$)\")\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES COST 1000)\n"
      "  endif()\n"
      "endforeach()\n")
  endif()
  if(ARG_OUTSIDE_DATA)
    string(APPEND text
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS outside-data)\n"
      "endif()\n")
  elseif(ARG_OUTSIDE_DATA_TESTS)
    # A suite's name is followed by ".", a test's by " " (parameters) or the end;
    # a parameterized suite's name has its prefix and "/" before it.
    list(JOIN ARG_OUTSIDE_DATA_TESTS "|" outside)
    string(REPLACE "." "[.]" outside "${outside}")
    string(APPEND text
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  if(test MATCHES \"^([A-Za-z0-9_]+/)?(${outside})([. /]|$)\")\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES LABELS outside-data)\n"
      "  endif()\n"
      "endforeach()\n")
  endif()
  set(after ${CMAKE_CURRENT_BINARY_DIR}/${name}_after_discovery.cmake)
  file(GENERATE OUTPUT ${after} CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${after})
endfunction()

# vux_tests_run(<tests> <programs>...)
# The test program runs these programs: building it builds them, but only its
# link waits for them (a target dependency would hold every file of the test
# program back until the programs are linked).
function(vux_tests_run tests)
  foreach(program IN LISTS ARGN)
    set_property(TARGET ${tests} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()

# vux_testsupport_library(<name> [DEPS <targets>...])
# A folder's own test fixtures from testsupport/src/*.cpp with public headers
# in testsupport/include; later layers' tests, and the benchmarks and fuzz
# targets, may link it.
function(vux_testsupport_library name)
  if(NOT VUX_TESTS AND NOT VUX_BENCH AND NOT VUX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/src/*.cpp)
  if(NOT srcs)
    # Fixtures made only of headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/include)
    target_link_libraries(${name} INTERFACE vux_testsupport ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testsupport/include)
  target_link_libraries(${name} PUBLIC vux_testsupport ${ARG_DEPS} PRIVATE vux_options)
endfunction()
