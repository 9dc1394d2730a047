# Run by CTest before the tests (cmake -P): lists a GoogleTest program's tests and registers
# one CTest test per test suite and database backend, each running its cases in one process.
# Starting a process costs far more than most cases here, and on a loaded machine processes
# start one after another, so one process per case spent most of the suite's time starting.
# Programs whose every case runs child processes keep one CTest test per case (EACH_TEST).
#
# In: TEST_EXECUTABLE, TEST_PREFIX (the program's name), EACH_TEST (ON/OFF), CTEST_FILE.
cmake_minimum_required(VERSION 3.25)

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
                TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${result}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(groups "")
set(suite "")
foreach(line IN LISTS lines)
  # A comment tells the parameter's value: "  Name/Embedded  # GetParam() = Embedded".
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    continue()
  endif()
  string(STRIP "${line}" test)
  if(EACH_TEST)
    set(group "${suite}.${test}")
    set(filter "${suite}.${test}")
  elseif(test MATCHES "/(Embedded|Server)$")
    set(group "${suite}/${CMAKE_MATCH_1}")
    set(filter "${suite}.*/${CMAKE_MATCH_1}")
  else()
    set(group "${suite}")
    set(filter "${suite}.*")
  endif()
  if(NOT DEFINED "filter_of_${group}")
    list(APPEND groups "${group}")
    set("filter_of_${group}" "${filter}")
  endif()
endforeach()

# The card days at the till drive the payment client's simulator through the program's own
# timers: on a loaded machine one ran past its simulator's life, so they run alone.
set(serial_suites "DiaCaixaCartaoTest")

set(script "")
foreach(group IN LISTS groups)
  string(APPEND script
    "add_test([==[${group}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter_of_${group}}]==])\n"
    "set_tests_properties([==[${group}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen "
    "LABELS [==[${TEST_PREFIX}]==])\n")
  foreach(serial IN LISTS serial_suites)
    if(group MATCHES "(^|/)${serial}(/|$)")
      string(APPEND script "set_tests_properties([==[${group}]==] PROPERTIES RUN_SERIAL TRUE)\n")
    endif()
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
