# Installs the kit into a fresh prefix, builds a client against it and checks the version it prints.
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S "${CLIENT_SOURCE}" -B "${WORK_DIR}/build"
                        "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "client configure failed: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "client build failed: ${out}")
endif()
execute_process(COMMAND "${WORK_DIR}/build/huemetry_client"
                RESULT_VARIABLE rc OUTPUT_VARIABLE printed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT printed STREQUAL EXPECTED)
  message(FATAL_ERROR "installed library answered '${printed}', expected '${EXPECTED}'")
endif()
