# Starts vek with "--log trace" on a patcher that sends the file database's
# messages to "vek" and quits: the start-up runs the file database's steps,
# "vek" understands every message, and the run ends with status 0.
#   cmake -DVEK=... -DPATCHER=... -P vekdbstartup.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_make_test_home(home)
vek_on_display(run ${VEK})
execute_process(COMMAND ${run} --log trace ${PATCHER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc}\n${all}")
endif()
if(NOT all MATCHES "started")
  message(FATAL_ERROR "the patcher did not run\n${all}")
endif()
if(all MATCHES "understand")
  message(FATAL_ERROR "vek did not understand a file database message\n${all}")
endif()
foreach(step vekdb_listener_init vekdb_startup vekdb_new)
  if(NOT all MATCHES "<- ${step}\\(\\)")
    message(FATAL_ERROR "the step ${step} did not run\n${all}")
  endif()
endforeach()
if(all MATCHES "db_init: not part of this build")
  message(FATAL_ERROR "db_init has no function\n${all}")
endif()
