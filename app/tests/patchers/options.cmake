# The two programs' own options without a display: --help prints the whole
# usage on standard output, --version the project's version, both exit 0;
# an unknown option, a missing value and no patcher are refused by name
# on standard error with exit status 2.
#   cmake -DVEK=... -DVEKRUN=... -DVERSION=... -P options.cmake
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
# program|arguments (";"-separated as ","), exit status, stream, texts (","-separated)
set(cases
  "VEK|--help|0|out|usage: vek ,--log LEVEL,--help,--version,Exit status:,  0 ,  2 "
  "VEK|--version|0|out|vek ${VERSION}\n"
  "VEK|a.vekpat,--nosuch|2|err|vek: unknown option --nosuch"
  "VEK|--log,loud|2|err|--log wants a level,not loud"
  "VEKRUN|--help|0|out|usage: vekrun ,--for SECONDS,--log LEVEL,--help,--version,Exit status:,  0 ,  1 ,  2 "
  "VEKRUN|--version|0|out|vekrun ${VERSION}\n"
  "VEKRUN|-x,a.vekpat|2|err|vekrun: unknown option -x"
  "VEKRUN|a.vekpat,--for|2|err|--for wants a number of seconds"
  "VEKRUN|--for,1|2|err|usage: vekrun ")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 program)
  list(GET parts 1 args)
  list(GET parts 2 expected)
  list(GET parts 3 stream)
  list(GET parts 4 texts)
  string(REPLACE "," ";" args "${args}")
  string(REPLACE "," ";" texts "${texts}")
  execute_process(COMMAND ${${program}} ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 30)
  if(NOT rc STREQUAL expected)
    message(FATAL_ERROR "${program} ${args}: exit ${rc}, not ${expected}\n${out}${err}")
  endif()
  foreach(text ${texts})
    string(FIND "${${stream}}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${program} ${args}: no \"${text}\" on standard ${stream}put\n${out}${err}")
    endif()
  endforeach()
  if(stream STREQUAL "out" AND NOT err STREQUAL "")
    message(FATAL_ERROR "${program} ${args} wrote on standard error: ${err}")
  endif()
endforeach()
