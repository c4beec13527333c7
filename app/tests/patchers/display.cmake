# vek on a patcher that sends the vek object its desktop messages and asks
# the test external beside it, after each, what they did: two "hidecursor"
# hide the cursor once, "movecursor" cuts its coordinates to 16 bits, one
# "showcursor" shows it again, "pupdate" moves without the cut; "refresh"
# and "clean" are taken; a defined term shows in the clue window, an
# unknown one changes nothing, "clear" empties it and "killjargon" forgets
# the terms; then it quits.
#   cmake -DVEK=... -DPATCHER=... -DEXTERNAL=... -DWORK=... -P display.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PATCHER} ${EXTERNAL} DESTINATION ${WORK}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
get_filename_component(patchername ${PATCHER} NAME)
vek_run_checked(all 60 ${WORK}/${patchername})
string(REGEX MATCHALL "display cursor [^\n]*" seen "${all}")
set(expected "display cursor hidden at 300 200 clue [] []"
  "display cursor shown at 300 200 clue [] []"
  "display cursor shown at 310 220 clue [] []"
  "display cursor shown at 310 220 clue [cord] [a line between two boxes]"
  "display cursor shown at 310 220 clue [cord] [a line between two boxes]"
  "display cursor shown at 310 220 clue [] []")
if(NOT seen STREQUAL expected)
  message(FATAL_ERROR "the desktop messages did [${seen}], not [${expected}]\n${all}")
endif()
if(all MATCHES "doesn't understand")
  message(FATAL_ERROR "vek refused one of its messages\n${all}")
endif()
