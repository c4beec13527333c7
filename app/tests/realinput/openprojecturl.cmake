# "openprojecturl" end to end in vek under real X input: runs
# openprojecturl.sh in a temporary home and work folder, under a virtual
# display when there is none, and fails on any step it reports failed. A
# machine that refuses a private mount namespace skips it.
#   cmake -DVEK=... -DWORK=... -P openprojecturl.cmake
execute_process(COMMAND unshare -rm true RESULT_VARIABLE private)
if(NOT private EQUAL 0)
  message("SKIPPED: no private mount namespace here (unshare -rm)")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/openprojecturl.sh "openprojecturl" out.txt served.txt openssl.txt)
