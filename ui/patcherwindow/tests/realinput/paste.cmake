# A long paste in vek under real X input: runs paste.sh in a temporary home
# and work folder, under a virtual display when there is none, and fails on
# any step it reports failed.
#   cmake -DVEK=... -DWORK=... -P paste.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
if(NOT DEFINED BOXES)
  set(BOXES 100000)
endif()
set(ENV{PASTE_BOXES} ${BOXES})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/paste.sh "a paste of ${BOXES} boxes" out.txt)
