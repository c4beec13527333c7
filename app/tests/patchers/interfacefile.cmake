# Starts a vek whose installed interface file is damaged (a copy of the
# program beside its own resources folder) on a patcher that quits once it
# is loaded: the start-up names the file, says it uses the built-in menus
# and goes on to quit normally.
#   cmake -DVEK=... -DPATCHER=... -DINTERFACES=... -P interfacefile.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
set(app "${home}/app")
file(MAKE_DIRECTORY "${app}/resources/interfaces")
file(CREATE_LINK ${VEK} "${app}/vek" COPY_ON_ERROR)
file(COPY "${INTERFACES}/vekcolors.json" "${INTERFACES}/vekkeycommands.txt" DESTINATION "${app}/resources/interfaces")
file(WRITE "${app}/resources/interfaces/vekinterface.json" "{\"interface\": {\"menus\": [{\"id\": \"filemenu\"")
vek_on_display(run "${app}/vek")
execute_process(COMMAND ${run} ${PATCHER} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
file(REMOVE_RECURSE ${home})
set(all "${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vek exited with ${rc}\n${all}")
endif()
foreach(line "started: bang"
    "${app}/resources/interfaces/vekinterface.json: "
    "vekinterface.json could not be read: the built-in menus are used")
  string(FIND "${all}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" on the console\n${all}")
  endif()
endforeach()
