# vek loads a patcher with a box whose external is writable by the group:
# the loader refuses it and the security notice goes to a message bar, the
# front document's or the console's, once. The test box looks for it until
# it is there and then quits vek.
#   cmake -DVEK=... -DEXTERNAL=... -DWORK=... -P notice.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_make_test_home(home)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXTERNAL} DESTINATION ${WORK}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(WRITE ${WORK}/vekrefused.vkl_x86_64 "not loaded")
file(CHMOD ${WORK}/vekrefused.vkl_x86_64 PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE)
set(box "{\"box\": {\"id\": \"%ID%\", \"vekclass\": \"%CLASS%\", \"text\": \"%TEXT%\", \"patching_rect\": [20, %Y%, 200, 22]}}")
set(boxes "")
foreach(b "obj-1 newobj|loadbang|20" "obj-3 message|notice|80" "obj-4 newobj|vektestdisplay|110"
    "obj-5 newobj|vekrefused|140")
  string(REGEX MATCH "^([^ ]+) ([^|]+)\\|([^|]+)\\|(.+)$" m "${b}")
  string(REPLACE "%ID%" "${CMAKE_MATCH_1}" one "${box}")
  string(REPLACE "%CLASS%" "${CMAKE_MATCH_2}" one "${one}")
  string(REPLACE "%TEXT%" "${CMAKE_MATCH_3}" one "${one}")
  string(REPLACE "%Y%" "${CMAKE_MATCH_4}" one "${one}")
  if(boxes)
    string(APPEND boxes ", ")
  endif()
  string(APPEND boxes "${one}")
endforeach()
set(lines "{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-3\", 0]}}, {\"patchline\": {\"source\": [\"obj-3\", 0], \"destination\": [\"obj-4\", 0]}}")
file(WRITE ${WORK}/notice.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [${boxes}], \"lines\": [${lines}]}}\n")
vek_run_checked(all 90 ${WORK}/notice.vekpat)
string(REGEX MATCHALL "display notice in[^\n]*" seen "${all}")
list(LENGTH seen n)
if(NOT n EQUAL 1 OR NOT (seen STREQUAL "display notice in document" OR seen STREQUAL "display notice in console"))
  message(FATAL_ERROR "the notice was [${seen}]\n${all}")
endif()
if(NOT all MATCHES "vekrefused.vkl_x86_64: refusing to load: the file is writable by other users")
  message(FATAL_ERROR "the loader did not name the refused file\n${all}")
endif()
