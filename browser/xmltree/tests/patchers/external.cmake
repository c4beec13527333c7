# A vekrun run whose patcher reaches the XML tree through the box
# "xmlprobe", as an external does: a text read and written back, with and
# without a header, a malformed one refused with the failing line, and an
# attribute's values read as integers.
#   cmake -DVEKRUN=... -DEXTERNALS=<folder of xmlprobe> -DWORK=<scratch folder> -P external.cmake
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/../../../../tests/support/home.cmake)
vek_test_home(${WORK})
set(settings "${WORK}/home/.local/share/Orbel/Vek 8/Settings")
file(MAKE_DIRECTORY "${settings}")
file(WRITE "${settings}/veksearchpaths.txt" "vek setsearchpath 5 \"${EXTERNALS}\";\n")

file(WRITE ${WORK}/good.xml "<a x=\"1\"><b/>hi</a>")
file(WRITE ${WORK}/bad.xml "<a>\n<b></a>")
file(WRITE ${WORK}/values.xml "<a n=\"1 2 3\"/>")
file(WRITE ${WORK}/probe.vekpat "{\"patcher\": {\"fileversion\": 1, \"boxes\": [
  {\"box\": {\"id\": \"obj-1\", \"vekclass\": \"newobj\", \"text\": \"loadbang\", \"patching_rect\": [20, 20, 60, 22]}},
  {\"box\": {\"id\": \"obj-2\", \"vekclass\": \"message\", \"text\": \"parse ${WORK}/good.xml, header ${WORK}/good.xml, parse ${WORK}/bad.xml, values ${WORK}/values.xml\", \"patching_rect\": [20, 60, 400, 22]}},
  {\"box\": {\"id\": \"obj-3\", \"vekclass\": \"newobj\", \"text\": \"xmlprobe\", \"patching_rect\": [20, 100, 80, 22]}}],
  \"lines\": [{\"patchline\": {\"source\": [\"obj-1\", 0], \"destination\": [\"obj-2\", 0]}},
    {\"patchline\": {\"source\": [\"obj-2\", 0], \"destination\": [\"obj-3\", 0]}}]}}\n")

execute_process(COMMAND ${VEKRUN} ${WORK}/probe.vekpat OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vekrun exited with ${rc}\n${out}\n${err}")
endif()
set(expected "xmlprobe: parse 0
xmlprobe: | <a x=\"1\">
xmlprobe: | \t<b />
xmlprobe: | \thi
xmlprobe: | </a>
xmlprobe: parse 0
xmlprobe: | <?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>
xmlprobe: | 
xmlprobe: | <a x=\"1\">
xmlprobe: | \t<b />
xmlprobe: | \thi
xmlprobe: | </a>
xmltree_document: error reading buffer at byte offset 9 / mismatched tag
line (2): a>
xmlprobe: parse -1
xmlprobe: parse 0
xmlprobe: values 1 1 2 of 3
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "vekrun posted:\n[${out}]\nnot:\n[${expected}]\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
