# The magnifier in vek under real input: runs magnifier.sh on a copy of
# magnifier.vekpat in a temporary home and under a virtual display when
# there is none, then checks that the lens showed the panel under the
# pointer.
#   cmake -DVEK=... -DPATCHER=... -DWORK=... -P magnifier.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PATCHER} DESTINATION ${WORK})
vek_on_display(run SCREEN 1280x800x24 sh ${CMAKE_CURRENT_LIST_DIR}/magnifier.sh ${VEK} ${WORK})
execute_process(COMMAND ${run} OUTPUT_VARIABLE driver ERROR_VARIABLE driver RESULT_VARIABLE rc TIMEOUT 90)
file(READ ${WORK}/out.txt out)
file(REMOVE_RECURSE ${WORK} ${home})
if(NOT rc EQUAL 0 OR NOT driver MATCHES "vek exited with 0")
  message(FATAL_ERROR "the run failed (${rc}): ${driver}\n${out}")
endif()
if(driver MATCHES "before FF0080")
  message(FATAL_ERROR "the panel's colour was in the middle of the display before the lens showed it\n${driver}")
endif()
if(NOT driver MATCHES "lens FF0080")
  message(FATAL_ERROR "the lens never showed the panel under the pointer\n${driver}\n${out}")
endif()
