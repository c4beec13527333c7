# Starts vek with a hostile command line before a patcher that quits once
# it is loaded: a named pipe, a device, a folder, a missing name, a name of
# 64 KB and a name that is not UTF-8. Each is refused with a line saying
# why, nothing waits on the pipe, and vek goes on to quit normally.
#   cmake -DVEK=... -DPATCHER=... -P commandline.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(pipe "${home}/patcher.vekpat")
execute_process(COMMAND mkfifo "${pipe}" RESULT_VARIABLE made)
string(REPEAT "n" 65536 long)
string(ASCII 255 254 bad)
vek_on_display(run ${VEK})
execute_process(COMMAND ${run} "${pipe}" /dev/null "${home}" "${home}/missing.vekpat" "${long}" "${home}/${bad}.vekpat"
  ${PATCHER} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT made EQUAL 0 OR NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc} (mkfifo: ${made})\n${all}")
endif()
foreach(line "started: bang"
    "unable to open ${pipe}: a named pipe, not a regular file"
    "unable to open /dev/null: a device, not a regular file"
    "unable to open ${home}: a folder, not a regular file"
    "unable to open ${home}/missing.vekpat: no such file"
    "unable to open nnnnnnnnnn"
    ".vekpat: no such file")
  string(FIND "${all}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" on the console\n${all}")
  endif()
endforeach()
