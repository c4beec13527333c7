# Two vekrun runs over one support folder: what the first run leaves in
# "Settings" is read back by the second.
# - the preferences file: retired keys are dropped, an unknown key survives
#   and a changed preference is written, readable by its owner only;
# - simple preferences: a value stored in the first run is what the second
#   run's preference reads (its preferences file removed in between);
# - the dialogs' remembered folders are read and written again;
# - a damaged language choice is reported, kept aside, and English stays.
#   cmake -DVEKRUN=... -DWORK=<scratch folder> -P restart.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/chosen)
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK})
set(ENV{XDG_DATA_HOME} ${WORK}/support)
set(settings "${WORK}/support/Orbel/Vek 8/Settings")
file(MAKE_DIRECTORY "${settings}")
file(WRITE "${settings}/vekpreferences.vekpref"
  "{\"preferences\": {\"politeautocompletion\": 1, \"fallback_fontname\": \"Geneva\", \"someoneelseskey\": 3}}\n")

function(patcher file messages)
  set(boxes "{\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}}")
  set(n 2)
  set(lines "")
  string(ASCII 59 semicolon)
  foreach(m ${messages})
    string(REPLACE "@" "${semicolon}" m "${m}")
    string(APPEND boxes ", {\"box\": {\"id\": \"obj-${n}\", \"vekclass\": \"message\", \"text\": \"${m}\", \"patching_rect\": [20, 60, 200, 22]}}")
    if(lines)
      string(APPEND lines ", ")
    endif()
    string(APPEND lines "{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-${n}\", 0]}}")
    math(EXPR n "${n} + 1")
  endforeach()
  file(WRITE ${file} "{\"patcher\": {\"fileversion\": 1, \"boxes\": [${boxes}], \"lines\": [${lines}]}}\n")
endfunction()
# "@" stands for the semicolon that sends a message box's text to "vek"
patcher(${WORK}/first.vekpat "@ vek wiggletime 420;@ vek defaultcachesize 3.5;@ vek setdialogpath TXT ${WORK}/chosen")
patcher(${WORK}/second.vekpat "")

function(run name)
  execute_process(COMMAND ${VEKRUN} ${WORK}/${name}.vekpat
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vekrun ${name}.vekpat exited with ${rc}\n${out}\n${err}")
  endif()
  set(out_${name} "${out}" PARENT_SCOPE)
endfunction()
function(expect file pattern present)
  file(READ "${settings}/${file}" text)
  string(FIND "${text}" "${pattern}" at)
  if(present AND at EQUAL -1)
    message(FATAL_ERROR "${file} lacks [${pattern}]:\n${text}")
  elseif(NOT present AND NOT at EQUAL -1)
    message(FATAL_ERROR "${file} still holds [${pattern}]:\n${text}")
  endif()
endfunction()

run(first)
if(NOT out_first STREQUAL "")
  message(FATAL_ERROR "the first run posted: [${out_first}]")
endif()
expect(vekpreferences.vekpref "politeautocompletion" FALSE)
expect(vekpreferences.vekpref "fallback_fontname" FALSE)
expect(vekpreferences.vekpref "\"someoneelseskey\" : 3" TRUE)
expect(vekpreferences.vekpref "\"wiggletime\" : 420" TRUE)
expect(veksimplepreferences.json "\"defaultcachesize\" : 3.5" TRUE)
expect(vekdialogpaths.txt "setdialogpath TXT" TRUE)
execute_process(COMMAND stat -c %a "${settings}/vekpreferences.vekpref" OUTPUT_VARIABLE mode
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "600")
  message(FATAL_ERROR "the preferences file has mode ${mode}, not 600")
endif()

file(REMOVE "${settings}/vekpreferences.vekpref")
file(WRITE "${settings}/translation2.vekpref" "{\"current_translation\": \"Deut")
run(second)
if(NOT out_second STREQUAL "translation2.vekpref is damaged; it was kept as translation2.vekpref.damaged and the defaults are used\n")
  message(FATAL_ERROR "the second run posted: [${out_second}]")
endif()
if(NOT EXISTS "${settings}/translation2.vekpref.damaged")
  message(FATAL_ERROR "the damaged language choice was not kept aside")
endif()
expect(vekpreferences.vekpref "\"defaultcachesize\" : 3.5" TRUE)
expect(vekpreferences.vekpref "\"translation\" : \"English (en)\"" TRUE)
expect(vekdialogpaths.txt "setdialogpath TXT" TRUE)
expect(vekdialogpaths.txt "chosen" TRUE)
file(REMOVE_RECURSE ${WORK})
