# The temporary home of a cmake test script: vek_test_home(ROOT) points
# HOME and the XDG folders of the programs the script runs (vekrun) into
# ROOT, so they never write logs or settings into the home of whoever runs
# the tests. The script removes ROOT when it is done.
function(vek_test_home root)
  file(MAKE_DIRECTORY ${root}/home ${root}/run)
  file(CHMOD ${root}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{HOME} ${root}/home)
  set(ENV{XDG_DATA_HOME} ${root}/home/.local/share)
  set(ENV{XDG_CONFIG_HOME} ${root}/home/.config)
  set(ENV{XDG_CACHE_HOME} ${root}/home/.cache)
  set(ENV{XDG_RUNTIME_DIR} ${root}/run)
endfunction()

# vek_make_test_home(VAR): a fresh folder under the temporary folder, made
# the home as above; its path goes into VAR.
function(vek_make_test_home var)
  set(tmp /tmp)
  if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(tmp $ENV{TMPDIR})
  endif()
  execute_process(COMMAND mktemp -d ${tmp}/vek-home-vekrun-XXXXXX
    OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
  if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${root}")
    message(FATAL_ERROR "cannot make a temporary home under ${tmp}")
  endif()
  vek_test_home(${root})
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# vek_on_display(VAR [SCREEN WxHxD] COMMAND...): VAR is COMMAND, run under
# xvfb-run when there is no display (SCREEN sets its screen).
function(vek_on_display var)
  cmake_parse_arguments(arg "" "SCREEN" "" ${ARGN})
  set(cmd ${arg_UNPARSED_ARGUMENTS})
  if("$ENV{DISPLAY}" STREQUAL "")
    find_program(XVFB_RUN xvfb-run REQUIRED)
    if(arg_SCREEN)
      set(cmd ${XVFB_RUN} -a -s "-screen 0 ${arg_SCREEN}" ${cmd})
    else()
      set(cmd ${XVFB_RUN} -a ${cmd})
    endif()
  endif()
  set(${var} ${cmd} PARENT_SCOPE)
endfunction()

# vek_run_road(SCRIPT WHAT FILE...): runs the real-input driver SCRIPT
# (sh SCRIPT VEK WORK, sourcing realinput.sh) in a temporary home and a
# fresh WORK, under a virtual display when there is none; fails, with the
# driver's lines and the named files of WORK, unless the driver ends with
# "done" and no step failed. The driver has 120 s, or VEK_ROAD_TIMEOUT.
set(VEK_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
function(vek_run_road script what)
  if(NOT DEFINED VEK_ROAD_TIMEOUT)
    set(VEK_ROAD_TIMEOUT 120)
  endif()
  vek_make_test_home(home)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  find_program(XDOTOOL xdotool REQUIRED)
  set(ENV{VEK_TEST_SUPPORT} ${VEK_TEST_SUPPORT_DIR})
  vek_on_display(run SCREEN 1280x800x24 sh ${script} ${VEK} ${WORK})
  execute_process(COMMAND ${run} OUTPUT_VARIABLE driver ERROR_VARIABLE errors RESULT_VARIABLE rc
    TIMEOUT ${VEK_ROAD_TIMEOUT})
  set(out "")
  foreach(f ${ARGN})
    if(EXISTS ${WORK}/${f})
      file(READ ${WORK}/${f} text)
      string(APPEND out "${f}:\n${text}\n")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${WORK} ${home})
  if(NOT rc EQUAL 0 OR NOT driver MATCHES "\ndone\n" OR driver MATCHES "FAIL")
    message(FATAL_ERROR "${what} failed (${rc}):\n${driver}\n${out}")
  endif()
  message(STATUS "${driver}")
endfunction()

# vek_run_checked(VAR TIMEOUT ARG...): runs vek (VEK) with ARG under a
# display, removes the test's home and WORK, and fails unless vek exits 0;
# VAR holds all it printed.
function(vek_run_checked var timeout)
  vek_on_display(run ${VEK})
  execute_process(COMMAND ${run} ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT ${timeout})
  file(REMOVE_RECURSE ${home} ${WORK})
  set(all "${out}${err}")
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "vek exited with ${rc}\n${all}")
  endif()
  set(${var} "${all}" PARENT_SCOPE)
endfunction()
