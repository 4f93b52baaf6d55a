# Compiles a file holding only #include "HEADER" with the flags in FLAGS.
# EXPECT pass: it must compile. EXPECT fail: it must fail, because HEADER is
# not found (any other error fails the test).
file(MAKE_DIRECTORY ${WORK_DIR})
set(source ${WORK_DIR}/probe.cpp)
file(WRITE ${source} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${CXX} -std=c++20 -fPIC -fsyntax-only @${FLAGS} ${source}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "pass")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "#include \"${HEADER}\" should compile for a page:\n${err}")
    endif()
elseif(rc EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" compiles for a page; it must not be reachable")
elseif(NOT err MATCHES "${HEADER}: No such file or directory")
    message(FATAL_ERROR "#include \"${HEADER}\" failed for another reason:\n${err}")
endif()
