# Helpers shared by the deliverables' build files.

set(KRX_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# krx_add_shared_library(<name> SOURCES ... [LINK ...] [PRIVATE_LINK ...] [DEPENDS <package>...])
# A shared library named after the deliverable, with its public headers in include/, the kit's
# file version carried inside the file, and install rules with a find_package configuration.
function(krx_add_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PRIVATE_LINK;DEPENDS" ${ARGN})
  set(note "${CMAKE_CURRENT_BINARY_DIR}/${name}_file_version.c")
  krx_write_version_note("${note}" ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR}
                         ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  add_library(${name} SHARED ${ARG_SOURCES} "${note}")
  add_library(KRX52x::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE krx_platform ${ARG_PRIVATE_LINK})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${PROJECT_VERSION_MAJOR})

  # The include folder reaches the exported target through the INSTALL_INTERFACE above alone.
  install(TARGETS ${name} EXPORT ${name}Targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${name}Targets NAMESPACE KRX52x:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  set(KRX_PACKAGE ${name})
  set(KRX_PACKAGE_DEPENDS ${ARG_DEPENDS})
  configure_file("${KRX_CMAKE_DIR}/PackageConfig.cmake.in"
                 "${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake" @ONLY)
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}Config.cmake"
                "${CMAKE_CURRENT_BINARY_DIR}/${name}ConfigVersion.cmake"
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
endfunction()

# krx_add_installed_client_test(<name> CLIENT <folder> PROGRAM <program> EXPECTED <text>)
# A client project built apart against the kit installed into a fresh prefix, through
# find_package (RunInstalledClient.cmake): it must configure, build, and its program, run in a
# folder of its own where it may write, print <text>.
# Only in plain builds: a client built without the sanitizers can't load sanitized libraries.
function(krx_add_installed_client_test name)
  cmake_parse_arguments(ARG "" "CLIENT;PROGRAM;EXPECTED" "" ${ARGN})
  if(KRX_SANITIZE OR KRX_TSAN OR KRX_FUZZ)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DCLIENT_SOURCE=${ARG_CLIENT}
      -DCLIENT_PROGRAM=${ARG_PROGRAM}
      "-DEXPECTED=${ARG_EXPECTED}"
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}
      -P ${KRX_CMAKE_DIR}/RunInstalledClient.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endfunction()

# krx_add_installed_headers_test(<name> [COMPILERS <name>...])
# Installs the kit into a fresh prefix and compiles each installed header alone, with
# -Wall -Wextra -Wpedantic -Werror, under every compiler of COMPILERS found on this machine
# (CheckInstalledHeaders.cmake). Only in plain builds, like the installed-client tests.
function(krx_add_installed_headers_test name)
  cmake_parse_arguments(ARG "" "" "COMPILERS" ${ARGN})
  if(KRX_SANITIZE OR KRX_TSAN OR KRX_FUZZ)
    return()
  endif()
  set(found "")
  foreach(compiler ${ARG_COMPILERS})
    find_program(KRX_HEADER_CHECK_${compiler} NAMES ${compiler})
    if(KRX_HEADER_CHECK_${compiler})
      list(APPEND found ${KRX_HEADER_CHECK_${compiler}})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${name}: none of the compilers ${ARG_COMPILERS} is installed")
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      "-DCOMPILERS=${found}"
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}
      -P ${KRX_CMAKE_DIR}/CheckInstalledHeaders.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endfunction()

# Writes a C source that places the four 16-bit file version numbers in the section that
# the platform version reader looks for (see platform/include/platform/FileVersion.h).
function(krx_write_version_note file major minor build revision)
  foreach(n major minor build revision)
    if(${n} GREATER 65535 OR ${n} LESS 0)
      message(FATAL_ERROR "file version number ${n}=${${n}} does not fit 16 bits")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT
"/* Generated: the file version of this library, read back by the platform version reader. */
__attribute__((used, aligned(8), section(\".krx_file_version\")))
static const unsigned short krx_file_version[8] = {
    0x524B, 0x5658, 0x5245, 0x0031, /* \"KRXVER1\" and a zero */
    ${major}, ${minor}, ${build}, ${revision}};
")
endfunction()

# ---------------------------------------------------------------------------------------------
# Tests, benchmarks and fuzz programs of a library
#
# A library folder holds tests/, bench/ and fuzz/ beside src/, each with a CMakeLists.txt of a
# few lines; the library's own CMakeLists.txt ends by adding those it has:
#
#   krx_add_program_folders()
#
# tests/CMakeLists.txt: one program per <Concept>Test.cpp, named <prefix>_<concept>_tests:
#
#   krx_add_gtests(huemetry LINK Huemetry krx_lcms2
#                  DEFINITIONS HUEMETRY_FILE="$<TARGET_FILE:Huemetry>"
#                  TSAN CustomColorSpace)
#
#   TSAN names the concepts whose programs also run under ThreadSanitizer (scripts/test.d/tsan.sh
#   runs every test with the CTest label "tsan"): tests of code that threads share. A program
#   made otherwise (krx_add_gtest) takes the flag TSAN for the same.
#
# bench/CMakeLists.txt: one Google Benchmark program per <Concept>Bench.cpp, named
# <prefix>_<concept>_bench, timed side by side with a peer (krx_testing/SideBySide.h):
#
#   krx_add_benchmarks(swatchbank LINK Swatchbank Huemetry)
#
# fuzz/CMakeLists.txt: one libFuzzer program per <Name>Fuzz.cpp, named fuzz_<Name>, with its
# seed corpus in fuzz/corpus/<Name>/; scripts/test.d/fuzz.sh runs every fuzz program declared
# this way and no other, for a bounded time:
#
#   krx_add_fuzzers(LINK Swatchbank Huemetry)
#
# Every test, benchmark and fuzz program links krx_testing (testing/include/krx_testing: the
# temporary folder, the side-by-side timer, the illuminant/observer pair table...) and sees the
# kit's version as KIT_VERSION_MAJOR, _MINOR, _BUILD and _REVISION. What a library's tests and
# benchmarks share goes to testing/include/krx_testing/<library namespace>/, never into each
# other's folders. A test of code inside src/ goes through the library's interface, or links an
# object library that the library's own CMakeLists.txt declares for that code (as color/ does for
# its calibration target tables), never through ../src.
# ---------------------------------------------------------------------------------------------

# krx_add_program_folders()
# The calling folder's tests/, bench/ and fuzz/, each that exists and that the build asks for
# (KRX_BUILD_TESTS, KRX_BUILD_BENCHMARKS, KRX_FUZZ).
function(krx_add_program_folders)
  foreach(entry "tests|KRX_BUILD_TESTS" "bench|KRX_BUILD_BENCHMARKS" "fuzz|KRX_FUZZ")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 option)
    if(${option} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()

set_property(GLOBAL PROPERTY KRX_TSAN_TARGETS "")
set_property(GLOBAL PROPERTY KRX_FUZZ_TARGETS "")

# The definitions every test, benchmark and fuzz program sees.
function(krx_add_test_support target)
  target_link_libraries(${target} PRIVATE krx_testing)
  target_compile_definitions(${target} PRIVATE
    KIT_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} KIT_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    KIT_VERSION_BUILD=${PROJECT_VERSION_PATCH} KIT_VERSION_REVISION=${PROJECT_VERSION_TWEAK})
endfunction()

# The concept of <Concept><suffix>.cpp in lower case (ColorDatabaseFileTest.cpp: colordatabasefile).
function(krx_concept_of source suffix out)
  get_filename_component(concept ${source} NAME_WE)
  string(REGEX REPLACE "${suffix}$" "" concept ${concept})
  string(TOLOWER ${concept} concept)
  set(${out} ${concept} PARENT_SCOPE)
endfunction()

# krx_add_gtest(<target> SOURCES ... [LINK ...] [DEFINITIONS ...] [TSAN])
# One GoogleTest program; every test case becomes its own CTest test so that ctest -j spreads
# them. TSAN labels its tests "tsan" for the ThreadSanitizer stage.
function(krx_add_gtest target)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;LINK;DEFINITIONS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  krx_add_test_support(${target})
  if(ARG_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  endif()
  set(properties TIMEOUT 300)
  if(ARG_TSAN)
    list(APPEND properties LABELS tsan)
    set_property(GLOBAL APPEND PROPERTY KRX_TSAN_TARGETS ${target})
  endif()
  gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# krx_add_gtests(<prefix> [LINK ...] [DEFINITIONS ...] [TSAN <Concept>...])
# One krx_add_gtest program <prefix>_<concept>_tests for each <Concept>Test.cpp of the calling
# folder.
function(krx_add_gtests prefix)
  cmake_parse_arguments(ARG "" "" "LINK;DEFINITIONS;TSAN" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(tsanConcepts "")
  foreach(concept ${ARG_TSAN})
    string(TOLOWER ${concept} concept)
    list(APPEND tsanConcepts ${concept})
  endforeach()
  foreach(source ${sources})
    krx_concept_of(${source} Test concept)
    set(tsan "")
    if(concept IN_LIST tsanConcepts)
      set(tsan TSAN)
      list(REMOVE_ITEM tsanConcepts ${concept})
    endif()
    krx_add_gtest(${prefix}_${concept}_tests SOURCES ${source} LINK ${ARG_LINK}
                  DEFINITIONS ${ARG_DEFINITIONS} ${tsan})
  endforeach()
  if(tsanConcepts)
    message(FATAL_ERROR "krx_add_gtests(${prefix}): no test file for TSAN ${tsanConcepts}")
  endif()
endfunction()

# krx_add_benchmark(<target> SOURCES ... [LINK ...])
# A Google Benchmark program; CTest runs it once, briefly (label "bench"), so that it keeps
# building and running.
function(krx_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} benchmark::benchmark)
  krx_add_test_support(${target})
  if(NOT KRX_SANITIZE AND NOT KRX_TSAN)
    add_test(NAME ${target}.brief COMMAND ${target} --benchmark_min_time=0.001)
    set_tests_properties(${target}.brief PROPERTIES LABELS bench TIMEOUT 300)
  endif()
endfunction()

# krx_add_benchmarks(<prefix> [LINK ...])
# One krx_add_benchmark program <prefix>_<concept>_bench for each <Concept>Bench.cpp of the
# calling folder.
function(krx_add_benchmarks prefix)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Bench.cpp)
  foreach(source ${sources})
    krx_concept_of(${source} Bench concept)
    krx_add_benchmark(${prefix}_${concept}_bench SOURCES ${source} LINK ${ARG_LINK})
  endforeach()
endfunction()

# krx_add_fuzzer(<Name> SOURCES ... [LINK ...])
# A libFuzzer program fuzz_<Name> (KRX_FUZZ builds only), fed from the seed corpus kept in
# corpus/<Name>/ beside its source; scripts/test.d/fuzz.sh runs each for a bounded time.
function(krx_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz_${name} has no seed corpus in ${corpus}")
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LINK})
  krx_add_test_support(fuzz_${name})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KRX_FUZZ_TARGETS "fuzz_${name}|${corpus}")
endfunction()

# krx_add_fuzzers([LINK ...])
# One krx_add_fuzzer program fuzz_<Name> for each <Name>Fuzz.cpp of the calling folder.
function(krx_add_fuzzers)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Fuzz.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    string(REGEX REPLACE "Fuzz$" "" name ${name})
    krx_add_fuzzer(${name} SOURCES ${source} LINK ${ARG_LINK})
  endforeach()
endfunction()

# Called once, after every library: the targets that build all ThreadSanitizer tests
# (krx_tsan_tests) and all fuzz programs (krx_fuzzers), and the list of fuzz programs with
# their seed corpora that scripts/test.d/fuzz.sh reads (fuzz_targets.txt in the build folder:
# one "<program path>|<corpus folder>" a line).
function(krx_add_test_stages)
  get_property(tsanTargets GLOBAL PROPERTY KRX_TSAN_TARGETS)
  if(tsanTargets)
    add_custom_target(krx_tsan_tests DEPENDS ${tsanTargets})
  endif()
  get_property(fuzzers GLOBAL PROPERTY KRX_FUZZ_TARGETS)
  set(programs "")
  set(lines "")
  foreach(entry ${fuzzers})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 corpus)
    list(APPEND programs ${target})
    string(APPEND lines "$<TARGET_FILE:${target}>|${corpus}\n")
  endforeach()
  if(programs)
    add_custom_target(krx_fuzzers DEPENDS ${programs})
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz_targets.txt CONTENT "${lines}")
endfunction()
