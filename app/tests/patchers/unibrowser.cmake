# vek on a patcher that quits, with a preferences file whose file browser
# was open and whose documentation browser stood elsewhere: right after
# start-up the saved open state asks once for a file browser (the trace
# log says no window was made), and the preferences saved at the quit
# hold the three rectangles as last set and each open state 0.
#   cmake -DVEK=... -DPATCHER=... -P unibrowser.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(settings "${home}/home/.local/share/Orbel/Vek 8/Settings")
file(WRITE "${settings}/vekpreferences.vekpref"
  "{\"preferences\": {\"unibrowser_fileopen\": 1, \"unibrowser_docsrect\": [50.0, 60.0, 700.0, 500.0]}}")
vek_on_display(run ${VEK})
execute_process(COMMAND ${run} --log trace ${PATCHER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
set(all "${out}${err}")
set(saved "")
if(EXISTS "${settings}/vekpreferences.vekpref")
  file(READ "${settings}/vekpreferences.vekpref" saved)
endif()
file(REMOVE_RECURSE ${home})
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc}\n${all}")
endif()
if(NOT all MATCHES "-> jpatcher_api_init\\(\\)[^\n]*\n(.*\n)?[^\n]*-> unibrowser_initclass\\(\\)")
  message(FATAL_ERROR "unibrowser_initclass is not a step of jpatcher_api_init\n${all}")
endif()
string(REGEX MATCHALL "unibrowser: no browser window[^\n]*" asked "${all}")
list(LENGTH asked n)
if(NOT n EQUAL 1 OR NOT asked MATCHES "for kind \"file\" at \"\"")
  message(FATAL_ERROR "not one request for a file browser: ${asked}\n${all}")
endif()
# deferred: asked once the start-up is over, not within the step
string(FIND "${all}" "<- unibrowser_initclass" step)
string(FIND "${all}" "unibrowser: no browser window" request)
if(step EQUAL -1 OR request LESS step)
  message(FATAL_ERROR "the request came within the start-up step\n${all}")
endif()
foreach(expected
    "unibrowser_docsrect\"[ :]*\\[ *50\\.0*, *60\\.0*, *700\\.0*, *500\\.0*"
    "unibrowser_filerect\"[ :]*\\[ *100\\.0*, *100\\.0*, *800\\.0*, *600\\.0*"
    "unibrowser_pmanrect\"[ :]*\\[ *100\\.0*, *100\\.0*, *800\\.0*, *600\\.0*"
    "unibrowser_docsopen\"[ :]*0" "unibrowser_fileopen\"[ :]*0" "unibrowser_pmanopen\"[ :]*0")
  if(NOT saved MATCHES "${expected}")
    message(FATAL_ERROR "the saved preferences do not match ${expected}\n${saved}")
  endif()
endforeach()
