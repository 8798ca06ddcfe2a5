# Installs the kit into a fresh prefix, then builds and runs a client of the formulation
# libraries against it: each step must succeed, and the client must find both logos.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

macro(step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "${name} failed (${rc}): ${out}")
  endif()
endmacro()

step("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix")
step("client configure" ${CMAKE_COMMAND} -S "${CLIENT_SOURCE}" -B "${WORK_DIR}/build"
     "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix")
step("client build" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
step("client run" "${WORK_DIR}/build/formulation_client" "${WORK_DIR}")
if(NOT out STREQUAL "1 colors, 2 pictures")
  message(FATAL_ERROR "the installed libraries answered '${out}'")
endif()
