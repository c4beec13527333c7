# vek handed the same patcher twice on its command line (the road of a
# drop) opens it once: its load bang prints one line; then quit.vekpat quits.
#   cmake -DVEK=... -DPATCHER=<dropped.vekpat> -DQUIT=<quit.vekpat> -P droptwice.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
vek_on_display(run ${VEK})
execute_process(COMMAND ${run} ${PATCHER} ${PATCHER} ${QUIT}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc}\n${all}")
endif()
string(REGEX MATCHALL "dropped: bang" seen "${all}")
list(LENGTH seen times)
if(NOT times EQUAL 1 OR NOT all MATCHES "started: bang")
  message(FATAL_ERROR "the patcher opened ${times} times\n${all}")
endif()
