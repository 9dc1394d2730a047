# pdv_library(name SOURCES ... DEPS ...): one static library per subsystem folder.
function(pdv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QByteArray> <vector> <memory>)
endfunction()

# pdv_test(name [EACH_TEST] SOURCES ... DEPS ...): one GoogleTest executable. CTest runs each
# of its test suites (per database backend) in one process; EACH_TEST gives every case a
# process of its own, for programs whose cases are long and run child processes anyway.
function(pdv_test name)
  cmake_parse_arguments(ARG "EACH_TEST" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock pdv_test_main)
  target_precompile_headers(${name} REUSE_FROM pdv_test_main)
  pdv_register_test_suites(${name} ${ARG_EACH_TEST})
endfunction()

# The tests are listed when CTest starts (the program may not run at build time, under a
# sanitizer say) and again only when the program changed or the server backend was
# switched on or off (PDV_TEST_DB_SERVER decides which backends a program lists).
function(pdv_register_test_suites name each_test)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites")
  string(CONFIGURE [=[
if("$ENV{PDV_TEST_DB_SERVER}" STREQUAL "")
  set(_pdv_suites "@base@_embedded.cmake")
else()
  set(_pdv_suites "@base@_server.cmake")
endif()
if(NOT EXISTS "${_pdv_suites}" OR "$<TARGET_FILE:@name@>" IS_NEWER_THAN "${_pdv_suites}")
  execute_process(COMMAND "@CMAKE_COMMAND@" "-DTEST_EXECUTABLE=$<TARGET_FILE:@name@>"
                  "-DTEST_PREFIX=@name@" "-DEACH_TEST=@each_test@" "-DCTEST_FILE=${_pdv_suites}"
                  -P "@PROJECT_SOURCE_DIR@/cmake/PdvTestSuites.cmake" RESULT_VARIABLE _pdv_result)
  if(NOT _pdv_result EQUAL 0)
    add_test(@name@_NOT_LISTED "@name@_NOT_LISTED")
  endif()
endif()
if(EXISTS "${_pdv_suites}")
  include("${_pdv_suites}")
endif()
]=] script @ONLY)
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
