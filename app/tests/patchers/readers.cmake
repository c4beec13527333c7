# Starts vekrun and vek with the MIDI set-up file of the settings folder
# left as a named pipe, a folder or a sparse 4 GB file, on a patcher whose
# filestream~ reads a sound file that is the same (a pipe, a folder; the
# sparse one is a sound file of zeros to the decoder, which streams it).
# Each program names what it cannot read, waits for no writer, reads nothing
# whole, and quits normally.
#   cmake -DVEK=... -DVEKRUN=... -DPATCHER=... -DEXTERNAL=... -DWORK=... -P readers.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
set(cases
  "pipe|a named pipe, not a regular file"
  "folder|a folder, not a regular file"
  "sparse|larger than 4194304 bytes")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 kind)
  list(GET case 1 what)
  foreach(program vekrun vek)
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK})
    file(COPY ${PATCHER} ${EXTERNAL} DESTINATION ${WORK}
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    vek_make_test_home(home)
    set(settings "${home}/home/.local/share/Orbel/Vek 8/Settings")
    file(MAKE_DIRECTORY "${settings}")
    set(made 0)
    foreach(file "${settings}/vekmidiprefs.txt" "${WORK}/song.wav")
      if(kind STREQUAL "pipe")
        execute_process(COMMAND mkfifo "${file}" RESULT_VARIABLE made)
      elseif(kind STREQUAL "folder")
        file(MAKE_DIRECTORY "${file}")
      else()
        execute_process(COMMAND truncate -s 4G "${file}" RESULT_VARIABLE made)
      endif()
      if(NOT made EQUAL 0)
        message(FATAL_ERROR "could not make the ${kind} ${file}")
      endif()
    endforeach()
    get_filename_component(name ${PATCHER} NAME)
    if(program STREQUAL "vekrun")
      set(run ${VEKRUN} --for 10)
    else()
      vek_on_display(run ${VEK})
    endif()
    execute_process(COMMAND ${run} ${WORK}/${name} WORKING_DIRECTORY ${WORK}
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
    file(REMOVE_RECURSE ${home})
    set(all "${kind}, ${program}:\n${out}${err}")
    if(NOT rc STREQUAL "0")
      message(FATAL_ERROR "exited with ${rc}\n${all}")
    endif()
    set(lines "started: bang" "sysmidi: ${settings}/vekmidiprefs.txt: ${what}, not read")
    if(NOT kind STREQUAL "sparse")
      list(APPEND lines "filestream~: song.wav: ${what}")
    endif()
    foreach(line ${lines})
      string(FIND "${out}" "${line}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "no \"${line}\" on the console\n${all}")
      endif()
    endforeach()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
