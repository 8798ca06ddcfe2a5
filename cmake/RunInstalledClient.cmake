# Installs the kit from BUILD_DIR into a fresh prefix under WORK_DIR, then configures, builds and
# runs the client project CLIENT_SOURCE against it through find_package: each step must succeed,
# and the client program CLIENT_PROGRAM, run in WORK_DIR, must print EXPECTED (see
# krx_add_installed_client_test).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

macro(step name)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "${name} failed (${rc}): ${out}")
  endif()
endmacro()

step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix")
step("client configure" ${CMAKE_COMMAND} -S "${CLIENT_SOURCE}" -B "${WORK_DIR}/build"
     "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix")
step("client build" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
step("client run" "${WORK_DIR}/build/${CLIENT_PROGRAM}")
if(NOT out STREQUAL EXPECTED)
  message(FATAL_ERROR "the installed library answered '${out}', expected '${EXPECTED}'")
endif()
