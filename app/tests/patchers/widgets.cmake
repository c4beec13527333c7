# The widgets in vek under real input: runs widgets.sh on a copy of
# widgets.vekpat with the test external beside it, in a temporary home and
# under a virtual display when there is none, then checks what the
# external heard and that the popup's light was on screen.
#   cmake -DVEK=... -DPATCHER=... -DEXTERNAL=... -DWORK=... -P widgets.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PATCHER} ${EXTERNAL} DESTINATION ${WORK}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
vek_on_display(run SCREEN 1280x800x24 sh ${CMAKE_CURRENT_LIST_DIR}/widgets.sh ${VEK} ${WORK})
execute_process(COMMAND ${run} OUTPUT_VARIABLE driver ERROR_VARIABLE driver RESULT_VARIABLE rc TIMEOUT 90)
file(READ ${WORK}/out.txt out)
set(colours "")
if(EXISTS ${WORK}/colours.txt)
  file(READ ${WORK}/colours.txt colours)
endif()
file(REMOVE_RECURSE ${WORK} ${home})
if(NOT rc EQUAL 0 OR NOT driver MATCHES "vek exited with 0")
  message(FATAL_ERROR "the run failed (${rc}): ${driver}\n${out}")
endif()
foreach(line "boxmouseenter target inside 0" "boxmousemove target inside 0" "boxmouseleave target outside 0"
    "closer mousedown")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "no \"${line}\" from the external\n${out}")
  endif()
endforeach()
if(NOT colours MATCHES "#FFE680")
  message(FATAL_ERROR "the popup's light is not on the screen\n${out}")
endif()
