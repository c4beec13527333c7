# Starts vek on a patcher that quits once it is loaded, with style library
# files in the preferences' style folder as a careless or hostile user
# leaves them: the start-up reads the folder, names the damaged file, the
# named pipe (without waiting for a writer) and the link that leads back
# into the folder, and goes on to quit normally.
#   cmake -DVEK=... -DPATCHER=... -P stylelibraries.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(styles "${home}/home/.local/share/Orbel/Vek 8/Settings/styles")
file(MAKE_DIRECTORY "${styles}/sub")
file(WRITE "${styles}/good.vekstyle" "{\"name\": \"startup_good\", \"default\": {\"fontsize\": [11.0]}}")
file(WRITE "${styles}/broken.vekstyle" "{\"name\": \"startup_broken\", \"default\": {")
execute_process(COMMAND mkfifo "${styles}/pipe.vekstyle" RESULT_VARIABLE made)
file(CREATE_LINK .. "${styles}/sub/loop" SYMBOLIC)
set(run ${VEK})
if("$ENV{DISPLAY}" STREQUAL "")
  find_program(XVFB_RUN xvfb-run REQUIRED)
  set(run ${XVFB_RUN} -a ${VEK})
endif()
execute_process(COMMAND ${run} ${PATCHER} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT made EQUAL 0 OR NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc} (mkfifo: ${made})\n${all}")
endif()
foreach(line "started: bang"
    "style file ${styles}/broken.vekstyle: "
    "style file ${styles}/pipe.vekstyle: a named pipe, not a regular file"
    "style folder ${styles}/sub/loop: a folder already read, not read again")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" on the console\n${all}")
  endif()
endforeach()
string(FIND "${out}" "good.vekstyle" good)
if(NOT good EQUAL -1)
  message(FATAL_ERROR "the good style file was refused\n${all}")
endif()
