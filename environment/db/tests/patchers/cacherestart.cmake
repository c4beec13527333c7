# Two vekrun runs over one support folder, with the box "cacheprobe" as the
# cache's client:
# - the first run finds a damaged index: it is reported once, by name, and
#   an empty index is used; a key is unknown until it is used, then valid;
# - between the runs the cached file changes;
# - the second run still knows the key (the index survived), finds the
#   changed file invalid until it is used again, and knows no other key.
#   cmake -DVEKRUN=... -DEXTERNALS=<folder of cacheprobe> -DWORK=<scratch folder> -P cacherestart.cmake
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_test_home(${WORK})
set(ENV{XDG_DATA_HOME} ${WORK}/support)
set(settings "${WORK}/support/Orbel/Vek 8/Settings")
file(MAKE_DIRECTORY "${settings}/Cache")
file(WRITE "${settings}/veksearchpaths.txt" "vek setsearchpath 5 \"${EXTERNALS}\";\n")
file(WRITE "${settings}/Cache/cacheinfo.json" "{\"k0\": {\"path\": ")
file(WRITE ${WORK}/picture.jpg "not really a picture\n")
set(picture ${WORK}/picture.jpg)

function(patcher name messages)
  file(WRITE ${WORK}/${name}.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [
    {\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}},
    {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"message\", \"text\": \"${messages}\", \"patching_rect\": [20, 60, 400, 22]}},
    {\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"cacheprobe\", \"patching_rect\": [20, 100, 80, 22]}}],
    \"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}},
      {\"patchline\": {\"source\": [\"obj-2\", 0], \"destination\": [\"obj-3\", 0]}}]}}\n")
endfunction()
patcher(first "check k1, use k1 ${picture}, check k1 ${picture}, check k1")
patcher(second "check k1, check k1 ${picture}, use k1 ${picture}, check k1 ${picture}, check k2")

function(run name expected)
  execute_process(COMMAND ${VEKRUN} ${WORK}/${name}.vekpat
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vekrun ${name}.vekpat exited with ${rc}\n${out}\n${err}")
  endif()
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "vekrun ${name}.vekpat posted:\n[${out}]\nnot:\n[${expected}]")
  endif()
endfunction()

run(first "cacheinfo.json is damaged; it was kept as cacheinfo.json.damaged and the defaults are used
cacheprobe: k1 invalid
cacheprobe: k1 valid
cacheprobe: k1 valid
")
if(NOT EXISTS "${settings}/Cache/cacheinfo.json.damaged")
  message(FATAL_ERROR "the damaged index was not kept aside")
endif()
file(READ "${settings}/Cache/cacheinfo.json" index)
foreach(key "\"k1\"" "\"last_accessed\"" "\"modified\"" "picture.jpg")
  string(FIND "${index}" "${key}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the index lacks ${key}:\n${index}")
  endif()
endforeach()

execute_process(COMMAND touch -d "2001-02-03 04:05:06" ${picture} RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
  message(FATAL_ERROR "cannot change the picture's date")
endif()
run(second "cacheprobe: k1 valid
cacheprobe: k1 invalid
cacheprobe: k1 valid
cacheprobe: k2 invalid
")
file(REMOVE_RECURSE ${WORK})
