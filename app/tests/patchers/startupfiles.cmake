# Starts vek on a patcher that quits once it is loaded, with files of the
# settings folder as a careless or hostile user leaves them: style library
# files in the preferences' style folder (a damaged one, a named pipe, a
# link that leads back into the folder) and the host program's theme, which
# the preferences ask to follow, left as a named pipe. The start-up names
# each, waits for no writer, and goes on to quit normally.
#   cmake -DVEK=... -DPATCHER=... -P startupfiles.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(settings "${home}/home/.local/share/Orbel/Vek 8/Settings")
set(styles "${settings}/styles")
file(WRITE "${settings}/vekpreferences.vekpref" "{\"preferences\": {\"followtarntheme\": 2}}")
file(MAKE_DIRECTORY "${styles}/sub")
file(WRITE "${styles}/good.vekstyle" "{\"name\": \"startup_good\", \"default\": {\"fontsize\": [11.0]}}")
file(WRITE "${styles}/broken.vekstyle" "{\"name\": \"startup_broken\", \"default\": {")
execute_process(COMMAND mkfifo "${styles}/pipe.vekstyle" "${settings}/followtarntheme.vektheme" RESULT_VARIABLE made)
file(CREATE_LINK .. "${styles}/sub/loop" SYMBOLIC)
vek_on_display(run ${VEK})
execute_process(COMMAND ${run} ${PATCHER} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT made EQUAL 0 OR NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc} (mkfifo: ${made})\n${all}")
endif()
foreach(line "started: bang"
    "style file ${styles}/broken.vekstyle: "
    "style file ${styles}/pipe.vekstyle: a named pipe, not a regular file"
    "style folder ${styles}/sub/loop: a folder already read, not read again"
    "colour file ${settings}/followtarntheme.vektheme: a named pipe, not a regular file")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" on the console\n${all}")
  endif()
endforeach()
string(FIND "${out}" "good.vekstyle" good)
if(NOT good EQUAL -1)
  message(FATAL_ERROR "the good style file was refused\n${all}")
endif()
