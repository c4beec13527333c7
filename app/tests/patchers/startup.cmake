# Starts vek with "--log trace" on a patcher that asks to quit once it is
# loaded, with the test external beside it, and checks the run: the level
# word is no file to open; what start-up made, as the external finds it
# (the drawing and data view classes, the default sans-serif font's name,
# the top patcher's mixer owner switching the audio);
# the system's description in the log; every start-up
# step's "->" and "<-" lines in the start-up order, each "<-" with its time,
# no step inside another but the kernel's inside vek_core_init, "<- vek_startup"
# after the last of them; the patcher freed at shutdown, the audio library
# loaded without a word and exit status 0; then that without a display vek
# says so in one line and exits 2.
#   cmake -DVEK=... -DPATCHER=... -DEXTERNAL=... -DWORK=... -P startup.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PATCHER} ${EXTERNAL} DESTINATION ${WORK}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
get_filename_component(patchername ${PATCHER} NAME)
vek_run_checked(all 60 --log trace ${WORK}/${patchername})
foreach(line "started" "closed")
  if(NOT all MATCHES "${line}")
    message(FATAL_ERROR "no \"${line}\" from the patcher\n${all}")
  endif()
endforeach()
if(all MATCHES "unable to open")
  message(FATAL_ERROR "vek took a word of its switches for a file\n${all}")
endif()
foreach(class sketch_image mgraphics mgraphics_path mgraphics_pattern mgraphics_svg jdataview jcolumn jdrag qd jwind
    jpatchercontroller collectionmanager xmltree_document xmltree_element xmltree_text helpover)
  if(NOT all MATCHES "startup class ${class} yes")
    message(FATAL_ERROR "vek did not make the class ${class}\n${all}")
  endif()
endforeach()
foreach(line "startup symbol name\\+password yes" "startup symbol name\\+password\\+remember yes"
    "startup symbol ##collectionmanager## yes" "startup symbol ##unibrowser_search_ootd## yes"
    "startup factory collection Examples/Patchers" "startup factory collection Recently Added"
    "startup suppressed answer 0, name unchanged" "startup box droprole yes" "startup box transform yes")
  if(NOT all MATCHES "${line}")
    message(FATAL_ERROR "no \"${line}\" from the external\n${all}")
  endif()
endforeach()
# The category owners are registered and a browser model answers a query:
# images (none without a file database), then a category without an owner,
# which tells the earlier results again.
foreach(name objects audio video image snippet vekfortarn glimbo drok collections plugin orudsp oruzvl
    oruop_dsp oruop_zvl zepo)
  if(NOT all MATCHES "startup owner ${name}_categoryowner yes")
    message(FATAL_ERROR "the category owner ${name}_categoryowner is not registered\n${all}")
  endif()
endforeach()
foreach(line "startup model browser_images results 0" "startup model browser_nothing results 0")
  if(NOT all MATCHES "${line}")
    message(FATAL_ERROR "no \"${line}\" from the browser model\n${all}")
  endif()
endforeach()

# The top patcher got its mixer owner from the audio library; its power
# follows the audio, switched through it.
if(NOT all MATCHES "startup mixer owner mixerpatcher[0-9]+ started 0, on 1, off 0")
  message(FATAL_ERROR "no mixer owner switching the audio of the top patcher\n${all}")
endif()
if(NOT all MATCHES "startup font Liberation Sans")
  message(FATAL_ERROR "the default sans-serif font's name is not Liberation Sans\n${all}")
endif()

# The system is described at start-up; the environment never is.
foreach(line "Running on Linux [^\n]+" "Processor count: [0-9]+" "System memory: [0-9]+" "Process name: [^\n]+")
  if(NOT all MATCHES "${line}")
    message(FATAL_ERROR "no \"${line}\" in the log\n${all}")
  endif()
endforeach()
if(all MATCHES "XDG_RUNTIME_DIR")
  message(FATAL_ERROR "the environment was logged\n${all}")
endif()

# A step with an argument is written name|argument.
# The audio library is beside the program: found and started in silence.
if(all MATCHES "audio lib!")
  message(FATAL_ERROR "the audio library was not loaded\n${all}")
endif()

set(steps vek_objects_register commands_register vekobj_register
  environment_register vek_style_register vek_patcher_register vekwindows_register vekboxpaint_register
  vekpatcherview_register vekpatchlines_register systemclip_juce_install vekmenus_register vekboxactions_register
  vek_core_init
  eventcontext_begin vek_patcher_early_init sketch_image_init object_refpage_init xmltree_init
  param_hub_window_initclass param_banks_window_initclass parameter_map_window_initclass
  project_init filepreferences_initclass remotevekpathsync_initclass get_vekversion
  translation_init m_obj_init preferences_defaults global_eventnotifier_init
  preferences_preload path_initprefs translation_initpaths simpleprefs_init
  path_copyexamples path_tempfolder xpcoll_init fontinfo_init fontmap_init vekpcre_init
  sched_ui_init fileutils_init boxcolor_init vekdb_listener_init jpatcher_kernel_syms_init
  vek_patcher_init style_restorelibrary parameter_init jpatcher_api_init vekdialogs_init
  filldemo_initclass preferences_startup onecopy_init
  bitwrap_init internals_initclass startup_load|init startup_load_from_packages|init
  sysmidi_ui_initclass sysmidi_createinstance sysmidi_initdrivers path_buildcache
  packages_startup ad_load_tva startup_load|extensions vekdb_startup sysmenu_init
  interface_init startup_load_from_packages|extensions snippet_init defaults_startup
  prototype_init5 vekdb_new workspace_recover vekupdatechecker_init avauthchecker_init
  translation_getpreferredlanguage eventcontext_end path_setdefault)

# The trace lines in order, each "<-" with its time in milliseconds.
string(REGEX MATCHALL "-> [a-z_0-9]+\\([a-z]*\\)|<- [a-z_0-9]+\\([a-z]*\\)(: [0-9]+\\.[0-9]+)?|<- vek_startup:" timed "${all}")
set(trace "")
foreach(line ${timed})
  if(line MATCHES "^<- [a-z_0-9]+\\(" AND NOT line MATCHES ": [0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "\"${line}\" without its time\n${all}")
  endif()
  string(REGEX REPLACE ": [0-9]+\\.[0-9]+$" "" line "${line}")
  list(APPEND trace "${line}")
endforeach()

# The true order: no step of the list runs inside another step, but the
# kernel's inside vek_core_init and the placeholders of the built-in classes
# inside internals_initclass (a step may trace calls of its own).
set(stepnames "")
foreach(step ${steps})
  if(step MATCHES "^([a-z_0-9]+)\\|(.*)$")
    list(APPEND stepnames "${CMAKE_MATCH_1}(${CMAKE_MATCH_2})")
  else()
    list(APPEND stepnames "${step}()")
  endif()
endforeach()
set(stack "")
foreach(line ${trace})
  if(line MATCHES "^-> (.*)$")
    set(name "${CMAKE_MATCH_1}")
    list(LENGTH stack depth)
    list(FIND stepnames "${name}" isstep)
    if(depth GREATER 0 AND isstep GREATER -1)
      list(GET stack -1 parent)
      if(NOT parent MATCHES "^(vek_core_init|internals_initclass|jpatcher_api_init)\\(")
        message(FATAL_ERROR "\"${line}\" runs inside ${parent}\n${all}")
      endif()
    endif()
    list(APPEND stack "${name}")
  elseif(line MATCHES "^<- (.*\\))$")
    set(name "${CMAKE_MATCH_1}")
    list(POP_BACK stack top)
    if(NOT top STREQUAL name)
      message(FATAL_ERROR "\"${line}\" ends ${top}\n${all}")
    endif()
  endif()
endforeach()

# The steps as a subsequence of the trace.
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

# The patcher layer's steps inside jpatcher_api_init: 98 in their order,
# the first jboxview_init and the last chooser_initclass; the external's
# second call of jpatcher_api_init runs and logs none of them again.
list(FIND trace "-> jpatcher_api_init()" api_begin)
list(FIND trace "<- jpatcher_api_init()" api_end)
set(inner "")
set(depth 0)
math(EXPR from "${api_begin} + 1")
math(EXPR to "${api_end} - 1")
foreach(i RANGE ${from} ${to})
  list(GET trace ${i} line)
  if(line MATCHES "^-> (.*)$")
    if(depth EQUAL 0)
      list(APPEND inner "${CMAKE_MATCH_1}")
    endif()
    math(EXPR depth "${depth} + 1")
  elseif(line MATCHES "^<- ")
    math(EXPR depth "${depth} - 1")
  endif()
endforeach()
list(LENGTH inner innercount)
list(GET inner 0 innerfirst)
list(GET inner -1 innerlast)
if(NOT innercount EQUAL 98 OR NOT innerfirst STREQUAL "jboxview_init()" OR NOT innerlast STREQUAL "chooser_initclass()")
  message(FATAL_ERROR "jpatcher_api_init ran ${innercount} steps, ${innerfirst} to ${innerlast}: ${inner}")
endif()
string(REGEX MATCHALL "-> jboxview_init\\(\\)" again "${all}")
list(LENGTH again againcount)
if(NOT againcount EQUAL 1 OR NOT all MATCHES "startup api called again")
  message(FATAL_ERROR "a second jpatcher_api_init logged its steps again (${againcount})\n${all}")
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
