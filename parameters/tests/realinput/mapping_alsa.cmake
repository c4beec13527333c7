# Learning a controller from an ALSA sequencer port in vek under real X
# input: runs mapping_alsa.sh in a temporary home and work folder, under a
# virtual display when there is none; the test is skipped (its output says
# why) where there is no sequencer.
#   cmake -DVEK=... -DALSACONTROLLER=... -DWORK=... -P mapping_alsa.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
set(ENV{ALSACONTROLLER} ${ALSACONTROLLER})
vek_run_road(${CMAKE_CURRENT_LIST_DIR}/mapping_alsa.sh "learning a controller from ALSA" out.txt out.vekmap controller.txt)
