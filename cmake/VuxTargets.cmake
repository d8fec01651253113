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

# vux_tests(<name> [SHARED_DEMO] [LONG <tests>...] [DEPS <targets>...])
# One test program per folder from tests/*.cpp, each test registered with CTest.
# LONG names the program's longest tests (a minute or more under the
# sanitizers): they start first, also in a clean clone where ctest has no
# times of an earlier run.
function(vux_tests name)
  if(NOT VUX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SHARED_DEMO" "" "DEPS;LONG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vux_testsupport GTest::gtest GTest::gmock GTest::gtest_main vux_options)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    # CMake 3.25 flattens a list given here, so a second ENVIRONMENT entry
    # would be lost: the audio driver goes through ENVIRONMENT_MODIFICATION.
    PROPERTIES ENVIRONMENT "${VUX_TEST_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
  if(NOT ARG_SHARED_DEMO AND NOT ARG_LONG)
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
  set(after ${CMAKE_CURRENT_BINARY_DIR}/${name}_after_discovery.cmake)
  file(GENERATE OUTPUT ${after} CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${after})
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
