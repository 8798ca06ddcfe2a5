# Installs the kit from BUILD_DIR into a fresh prefix under WORK_DIR, then compiles every installed
# header on its own, as the first and only include of a translation unit, with each compiler of
# COMPILERS and -Wall -Wextra -Wpedantic -Werror (see krx_add_installed_headers_test): a header
# that needs another include first, or warns under any compiler, fails the test.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

macro(step name)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${name} failed (${rc}): ${out}")
  endif()
endmacro()

set(prefix "${WORK_DIR}/prefix")
step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

file(GLOB_RECURSE headers RELATIVE "${prefix}/include" "${prefix}/include/*.h")
list(LENGTH headers count)
if(count EQUAL 0)
  message(FATAL_ERROR "the install holds no header below ${prefix}/include")
endif()

# One source per header, compiled by a project of its own so that the compilations run side by
# side.
set(project "${WORK_DIR}/headers")
set(sources "")
foreach(header ${headers})
  string(MAKE_C_IDENTIFIER "${header}" name)
  file(WRITE "${project}/${name}.cpp" "#include \"${header}\"\n")
  list(APPEND sources "${name}.cpp")
endforeach()
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(InstalledHeaders CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_library(headers OBJECT ${sources})
target_include_directories(headers PRIVATE \"${prefix}/include\")
target_compile_options(headers PRIVATE -Wall -Wextra -Wpedantic -Werror)
")

cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
foreach(compiler ${COMPILERS})
  get_filename_component(tag "${compiler}" NAME)
  step("configure with ${compiler}" ${CMAKE_COMMAND} -S "${project}" -B "${WORK_DIR}/build-${tag}"
       "-DCMAKE_CXX_COMPILER=${compiler}")
  step("${count} headers with ${compiler}" ${CMAKE_COMMAND} --build "${WORK_DIR}/build-${tag}"
       --parallel ${cores})
  message(STATUS "${count} installed headers compile alone with ${compiler}")
endforeach()
