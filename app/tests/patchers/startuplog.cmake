# A plain start and quit of vekrun writes no error or warning to the log:
# whatever start-up logs at those levels is a fault the user would see.
#   cmake -DVEKRUN=... -DPATCHER=... -P startuplog.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
execute_process(COMMAND ${VEKRUN} ${PATCHER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
set(log "$ENV{XDG_DATA_HOME}/Orbel/Vek 8/Logs/vek.log")
set(text "")
if(EXISTS "${log}")
  file(READ "${log}" text)
endif()
file(REMOVE_RECURSE ${home})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vekrun ${PATCHER} exited with ${rc}\n${err}")
endif()
if(text STREQUAL "")
  message(FATAL_ERROR "vekrun wrote no log at ${log}")
endif()
string(REGEX MATCHALL "[^\n]* (error|warning|critical)\\] [^\n]*" bad "${text}")
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "start-up logged:\n${bad}")
endif()
