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
  vux_units(${name} "${VUX_LIBRARY_UNITY_BATCH}" "" VUX_LIBRARY_OWN_UNIT)
endfunction()

# The libraries compile from units of several sources as the test programs
# do (below), for the same reason: most of a source's compile time went to
# the standard, json and SDL headers and the inline code they bring.
# VUX_LIBRARY_UNITY_BATCH 0 compiles every source on its own.
set(vux_library_unity_default 16)
set(VUX_LIBRARY_UNITY_BATCH ${vux_library_unity_default} CACHE STRING
    "Library sources per compiled unit (0: no unity build)")
# Library sources whose file-local names clash with another source of their
# library (or, for GCC, whose records hold file-local types), and those a
# program links its own copy of in place of the archive's (the supported
# executables' table): each is compiled on its own.
set(VUX_LIBRARY_OWN_UNIT
  automation/src/families/building_events.cpp
  automation/src/families/building_update.cpp
  automation/src/fixtures/guest_force_fights.cpp
  automation/src/fixtures/guest_helper_checks.cpp
  automation/src/fixtures/guest_water_checks.cpp
  automation/src/fixtures/service_fixtures.cpp
  automation/src/fixtures/world_state.cpp
  automation/src/fixtures/worldparams_dump.cpp
  automation/src/gui_checks/gui_dump.cpp
  automation/src/gui_checks/image_bar_frame.cpp
  automation/src/harness/families.cpp
  automation/src/harness/script_reader.cpp
  automation/src/media_checks/music_panel.cpp
  automation/src/media_checks/sample_checks.cpp
  automation/src/media_checks/spatial_checks.cpp
  content/src/section_codec.cpp
  convert/src/font_convert.cpp
  convert/src/import.cpp
  convert/src/map_sources.cpp
  convert/src/sound_samples.cpp
  convert/src/supported_exes.cpp
  convert/testsupport/src/fixture_demo_art.cpp
  convert/testsupport/src/fixture_demo_resort.cpp
  convert/testsupport/src/fixture_demo_texts.cpp
  convert/testsupport/src/fixture_harness_resort.cpp
  convert/testsupport/src/fixture_old_save.cpp
  gui/src/actions/world_actions.cpp
  gui/src/controls/control_values.cpp
  gui/src/controls/image_list.cpp
  gui/src/drivers/action_drivers.cpp
  gui/src/drivers/control_drivers.cpp
  gui/src/drivers/mode_drivers.cpp
  gui/src/drivers/tool_drivers.cpp
  gui/src/leaves.cpp
  gui/src/manager/radar.cpp
  gui/src/variables/game_env.cpp
  host/platform/src/intro_movie.cpp
  host/platform/src/movie_decoder.cpp
  host/shell/src/live_in_world.cpp
  host/shell/src/live_services.cpp
  objects/src/buildings/building_draw.cpp
  objects/src/buildings/building_queue.cpp
  objects/src/buildings/providers.cpp
  objects/src/guests/guest_desires.cpp
  objects/src/guests/guest_destinations.cpp
  objects/src/guests/guest_fights.cpp
  objects/src/guests/guest_looks.cpp
  objects/src/guests/guest_opinions.cpp
  objects/src/guests/guest_panel.cpp
  objects/src/guests/guest_pool.cpp
  objects/src/guests/guest_record.cpp
  objects/src/guests/guest_script.cpp
  objects/src/guests/guest_thoughts.cpp
  objects/src/guests/guest_walk.cpp
  objects/src/mover.cpp
  objects/src/mover_commands.cpp
  objects/src/object_base.cpp
  objects/src/object_manager.cpp
  objects/src/performers/performer_drivers.cpp
  objects/src/performers/performer_frame.cpp
  objects/src/performers/service_staff.cpp
  objects/src/performers/solo_shows.cpp
  objects/src/performers/troupe_shows.cpp
  objects/src/performers/waiter.cpp
  objects/src/scenery/scenery.cpp
  objects/src/scenery/scenery_draw.cpp
  objects/src/sharks/shark.cpp
  objects/src/staff/staff_actions.cpp
  objects/src/staff/staff_carrying.cpp
  objects/src/staff/staff_cleaner.cpp
  objects/src/staff/staff_lifeguard.cpp
  objects/src/staff/staff_links.cpp
  objects/src/staff/staff_mechanic.cpp
  objects/src/staff/staff_professions.cpp
  objects/src/staff/staff_record.cpp
  objects/src/staff/staff_rep.cpp
  objects/src/staff/staff_thoughts.cpp
  objects/src/staff/staff_values.cpp
  objects/src/tables/table.cpp
  objects/src/vehicles/vehicle.cpp
  objects/src/vehicles/vehicle_draw.cpp
  objects/src/vehicles/vehicle_turns.cpp
  objects/src/vehicles/vehicle_update.cpp
  objects/src/world_places.cpp
  render/src/map_view/bake_drivers.cpp
  render/src/sprite_frames.cpp
  render/src/sprite_instance.cpp
  savegame/src/object_records.cpp
  savegame/src/vux_load.cpp
  world/src/jobs/construction_jobs.cpp
  world/src/world_links.cpp
  world/src/world_script/state_machine.cpp
  world/src/world_script/values.cpp
  world/src/world_tick_drivers.cpp
  world/testsupport/src/stand_in_play.cpp
)

# vux_units(<target> <batch> <most> <own unit list variable>)
# Compiles the target from units of up to <batch> sources (at most <most>
# when given), less the files the list names, each compiled on its own.
function(vux_units name batch most own_unit)
  if(batch GREATER 0)
    if(most AND batch GREATER most)
      set(batch ${most})
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    get_target_property(srcs ${name} SOURCES)
    if(NOT srcs)
      return()
    endif()
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST ${own_unit})
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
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
  vux_units(${name} "${VUX_TEST_UNITY_BATCH}" "${most}" VUX_TEST_UNITY_OWN_UNIT)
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
  # The test programs' own code (fixtures, expectations, googletest's macros)
  # is optimised lightly: the work a test measures runs in the libraries,
  # compiled as the build type says, and -O1 compiles the test files in
  # about 70% of the CPU time of -O3 (a Release test unit: 9.5 s, not 13.4).
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${name} PRIVATE -O1)
  endif()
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
  vux_units(${name} "${VUX_LIBRARY_UNITY_BATCH}" "" VUX_LIBRARY_OWN_UNIT)
endfunction()
