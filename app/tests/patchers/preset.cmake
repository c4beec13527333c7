# The preset box in vek under real input: runs preset.sh on a copy of
# preset.vekpat in a temporary home and under a virtual display when there
# is none, then checks what vek printed: a Shift-click stored slot 1, a
# click recalled it and the number box got its stored value back.
#   cmake -DVEK=... -DPATCHER=... -DWORK=... -P preset.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PATCHER} DESTINATION ${WORK})
vek_on_display(run SCREEN 1280x800x24 sh ${CMAKE_CURRENT_LIST_DIR}/preset.sh ${VEK} ${WORK})
execute_process(COMMAND ${run} OUTPUT_VARIABLE driver ERROR_VARIABLE driver RESULT_VARIABLE rc TIMEOUT 90)
file(READ ${WORK}/out.txt out)
file(REMOVE_RECURSE ${WORK} ${home})
if(NOT rc EQUAL 0 OR NOT driver MATCHES "vek exited with 0")
  message(FATAL_ERROR "the run failed (${rc}): ${driver}\n${out}")
endif()
if(NOT out MATCHES "stored: 1.*value: 7.*recalled: 1")
  message(FATAL_ERROR "no store, change and recall in order\n${out}")
endif()
string(REGEX REPLACE ".*value: 7" "" after "${out}")
if(NOT after MATCHES "value: 42")
  message(FATAL_ERROR "the recall did not bring 42 back\n${out}")
endif()
if(out MATCHES "JUCE Assertion")
  message(FATAL_ERROR "a toolkit assertion failed\n${out}")
endif()
