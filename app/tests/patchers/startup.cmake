# Starts vek with "--log trace" on a patcher that asks to quit once it is
# loaded, and checks the run: every start-up step's "->" and "<-" lines in
# the start-up order, "<- vek_startup" after the last of them, the patcher
# freed at shutdown, the audio library loaded without a word and exit
# status 0; then that without a display vek says so in one line and exits 2.
#   cmake -DVEK=... -DPATCHER=... -P startup.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(run ${VEK})
if("$ENV{DISPLAY}" STREQUAL "")
  find_program(XVFB_RUN xvfb-run REQUIRED)
  set(run ${XVFB_RUN} -a ${VEK})
endif()
execute_process(COMMAND ${run} --log trace ${PATCHER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc}\n${all}")
endif()
foreach(line "started" "closed")
  if(NOT all MATCHES "${line}")
    message(FATAL_ERROR "no \"${line}\" from the patcher\n${all}")
  endif()
endforeach()

# A step with an argument is written name|argument.
# The audio library is beside the program: found and started in silence.
if(all MATCHES "audio lib!")
  message(FATAL_ERROR "the audio library was not loaded\n${out}")
endif()

set(steps eventcontext_begin sketch_image_init object_refpage_init xmltree_init
  param_hub_window_initclass param_banks_window_initclass parameter_map_window_initclass
  project_init filepreferences_initclass remotevekpathsync_initclass get_vekversion
  translation_init m_obj_init preferences_defaults global_eventnotifier_init
  preferences_preload path_initprefs translation_initpaths simpleprefs_init
  path_copyexamples path_tempfolder xpcoll_init fontinfo_init fontmap_init vekpcre_init
  sched_ui_init fileutils_init boxcolor_init vekdb_listener_init jpatcher_kernel_syms_init
  vek_patcher_init style_restorelibrary parameter_init patcherview_initjuce jpatcher_api_init jsoundfile_initclass
  jaudiowrapper_initclass jipcwrapper_initclass filldemo_initclass preferences_startup onecopy_init
  bitwrap_init internals_initclass startup_load|init startup_load_from_packages|init
  sysmidi_ui_initclass sysmidi_createinstance sysmidi_initdrivers path_buildcache
  packages_startup ad_load_tva startup_load|extensions vekdb_startup sysmenu_init
  interface_init startup_load_from_packages|extensions snippet_init defaults_startup
  prototype_init5 vekdb_new vekupdatechecker_init avauthchecker_init
  translation_getpreferredlanguage eventcontext_end path_setdefault)

# The trace lines in order, then the steps as a subsequence of them (a step
# may hold traced calls of its own between its two lines).
string(REGEX MATCHALL "(->|<-) [a-z_0-9]+\\([a-z]*\\)|<- vek_startup:" trace "${all}")
set(at 0)
list(LENGTH trace n)
foreach(step ${steps})
  if(step MATCHES "^([a-z_0-9]+)\\|(.*)$")
    set(step "${CMAKE_MATCH_1}(${CMAKE_MATCH_2})")
  else()
    set(step "${step}()")
  endif()
  foreach(arrow "->" "<-")
    set(want "${arrow} ${step}")
    set(found -1)
    while(at LESS n)
      list(GET trace ${at} got)
      math(EXPR at "${at} + 1")
      if(got STREQUAL want)
        set(found ${at})
        break()
      endif()
    endwhile()
    if(found EQUAL -1)
      message(FATAL_ERROR "\"${want}\" missing or out of order\n${all}")
    endif()
  endforeach()
endforeach()
list(SUBLIST trace ${at} -1 rest)
list(FIND rest "<- vek_startup:" last)
if(last EQUAL -1)
  message(FATAL_ERROR "no \"<- vek_startup\" after the last step\n${all}")
endif()
list(SUBLIST rest 0 ${last} between)
if(between)
  message(FATAL_ERROR "trace lines between the last step and \"<- vek_startup\": ${between}")
endif()

# Without a display.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${VEK} ${PATCHER}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
# A debug build of the toolkit prints its version banner first.
string(REGEX REPLACE "^JUCE v[0-9.]+\n+" "" err "${err}")
string(STRIP "${err}" err)
string(REGEX MATCHALL "\n" breaks "${err}")
if(NOT rc STREQUAL "2" OR NOT err MATCHES "no display" OR breaks OR NOT out STREQUAL "")
  message(FATAL_ERROR "without a display: exit ${rc}, said \"${out}${err}\"")
endif()
