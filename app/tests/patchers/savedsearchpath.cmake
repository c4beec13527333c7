# Two vekrun runs over one support folder: a search path set in the first
# run is saved and read back at the second start, so an abstraction in that
# folder is found there.
#   cmake -DVEKRUN=... -DWORK=<scratch folder> -P savedsearchpath.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/lib ${WORK}/support)
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK})
set(ENV{XDG_DATA_HOME} ${WORK}/support)

function(patcher file boxes lines)
  file(WRITE ${file} "{\"patcher\": {\"fileversion\": 1, \"boxes\": [${boxes}], \"lines\": [${lines}]}}\n")
endfunction()
function(box id class text)
  set(b "{\"box\": {\"id\": \"${id}\", \"vekclass\": \"${class}\", \"text\": \"${text}\", \"patching_rect\": [20, 20, 60, 22]}}")
  set(box_json "${b}" PARENT_SCOPE)
endfunction()
set(cord "{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}}")

box(obj-1 newobj loadbang)
set(loadbang "${box_json}")
box(obj-2 newobj "print twin")
patcher(${WORK}/lib/savedtwin.vekpat "${loadbang}, ${box_json}" "${cord}")
string(ASCII 59 semicolon)
box(obj-2 message "${semicolon} vek setsearchpath 7 ${WORK}/lib")
patcher(${WORK}/set.vekpat "${loadbang}, ${box_json}" "${cord}")
box(obj-1 newobj savedtwin)
patcher(${WORK}/use.vekpat "${box_json}" "")

foreach(run set use)
  execute_process(COMMAND ${VEKRUN} ${WORK}/${run}.vekpat
    OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vekrun ${run}.vekpat exited with ${rc}\n${err}")
  endif()
endforeach()
if(NOT out_set STREQUAL "")
  message(FATAL_ERROR "the first run posted: [${out_set}]")
endif()
if(NOT out_use STREQUAL "twin: bang\n")
  message(FATAL_ERROR "the saved search path was not read back: got [${out_use}], expected [twin: bang]")
endif()
file(REMOVE_RECURSE ${WORK})
