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

  install(TARGETS ${name} EXPORT ${name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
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

# krx_add_gtest(<target> SOURCES ... [LINK ...])
# One GoogleTest program; every test case becomes its own CTest test so that ctest -j spreads them.
function(krx_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# krx_add_benchmark(<target> SOURCES ... [LINK ...])
# A Google Benchmark program; CTest runs it once, briefly, so that it keeps building and running.
function(krx_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} benchmark::benchmark)
  if(NOT KRX_SANITIZE AND NOT KRX_TSAN)
    add_test(NAME ${target}.brief COMMAND ${target} --benchmark_min_time=0.001)
    set_tests_properties(${target}.brief PROPERTIES LABELS bench TIMEOUT 300)
  endif()
endfunction()

# krx_add_fuzzer(<Name> SOURCES ... [LINK ...])
# A libFuzzer program fuzz_<Name> (KRX_FUZZ builds only), fed from the seed corpus kept in
# fuzz/corpus/<Name>/ beside its source; scripts/test.d/fuzz.sh runs each for a bounded time.
function(krx_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LINK})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
