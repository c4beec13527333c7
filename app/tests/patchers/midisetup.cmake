# The MIDI setup window and the dictionary window in vek under real input:
# runs midisetup.sh on a copy of midisetup.vekpat in a temporary home and
# under a virtual display when there is none, then checks what it saw.
#   cmake -DVEK=... -DPATCHER=... -DWORK=... -P midisetup.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PATCHER} DESTINATION ${WORK})
vek_on_display(run SCREEN 1280x800x24 sh ${CMAKE_CURRENT_LIST_DIR}/midisetup.sh ${VEK} ${WORK})
execute_process(COMMAND ${run} OUTPUT_VARIABLE driver ERROR_VARIABLE driver RESULT_VARIABLE rc TIMEOUT 120)
file(READ ${WORK}/out.txt out)
file(REMOVE_RECURSE ${WORK} ${home})
if(NOT rc EQUAL 0 OR NOT driver MATCHES "vek exited with 0")
  message(FATAL_ERROR "the run failed (${rc}): ${driver}\n${out}")
endif()
foreach(line "midi setup at 300 [0-9]+ size 386 [0-9]+ bottom 500" "midi setup closed" "midi setup again"
    "dictionary window shown")
  if(NOT driver MATCHES "${line}")
    message(FATAL_ERROR "the driver saw no \"${line}\"\n${driver}\n${out}")
  endif()
endforeach()
if(out MATCHES "JUCE Assertion")
  message(FATAL_ERROR "a toolkit assertion failed\n${out}")
endif()
