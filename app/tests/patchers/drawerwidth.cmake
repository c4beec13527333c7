# vek on a patcher that sets the application's drawer width ("; vek
# drawerwidth 320") and quits: the drawer controller's class is made at
# jpatcher_api_init, and the saved preferences hold the width and the two
# sidebar options, on by default.
#   cmake -DVEK=... -DPATCHER=... -P drawerwidth.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
vek_on_display(run ${VEK})
execute_process(COMMAND ${run} --log trace ${PATCHER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
set(all "${out}${err}")
file(GLOB_RECURSE prefs "${home}/*/vekpreferences.vekpref")
set(saved "")
if(prefs)
  list(GET prefs 0 first)
  file(READ "${first}" saved)
endif()
file(REMOVE_RECURSE ${home})
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc}\n${all}")
endif()
if(NOT all MATCHES "-> jpatcher_api_init\\(\\)[^\n]*\n(.*\n)?[^\n]*-> drawercontroller_initclass\\(\\)")
  message(FATAL_ERROR "drawercontroller_initclass is not a step of jpatcher_api_init\n${all}")
endif()
foreach(expected "drawerwidth\"?[ :]*\\[?320" "newpatchershowsdrawer\"?[ :]*\\[?1" "helppatchershowsdrawer\"?[ :]*\\[?1")
  if(NOT saved MATCHES "${expected}")
    message(FATAL_ERROR "the saved preferences do not match ${expected}\n${saved}")
  endif()
endforeach()
