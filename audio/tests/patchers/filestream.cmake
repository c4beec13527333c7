# Runs filestream~ in a patcher with vekrun: "stop" and "bang" without a
# file, then a 3.7 s stereo file (left 0.25, right -0.5, made with sox) is
# read before audio starts, played out
# of both outlets into two probes, sought to 1.5 s, played to its end after
# 3 s of mixer samples, run on at another vector size, and written to
# ~/out.wav, which must land in $HOME.
#   cmake -DVEKRUN=... -DPATCHER=... -DEXTERNALS=a|b -DWORK=... -P filestream.cmake
find_program(SOX sox REQUIRED)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" externals "${EXTERNALS}")
file(COPY ${PATCHER} ${externals} DESTINATION ${WORK}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND ${SOX} -D -r 44100 -c 1 -n -r 44100 -c 2 -e floating-point -b 32 ${WORK}/song.wav
  trim 0 3.7 dcshift 0.25 remix 1 1v-2 RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "sox could not make the song")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../../tests/support/home.cmake)
vek_test_home(${WORK}/root)
get_filename_component(name ${PATCHER} NAME)
execute_process(COMMAND ${VEKRUN} --for 60 ${WORK}/${name} WORKING_DIRECTORY ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "vekrun exited with ${rc}\n${out}\n${err}")
endif()

# Each line in turn, at or after the one before (an unmatched bracket
# would join list items: the mixer lines are matched without theirs).
set(lines
  "Bass initialization successful. TVA version 1.3.3"
  "let's stop!"
  "fs: song_state stopped"
  "bang is working"
  "fs: song_state finished"
  "song.wav"
  "streaming file [1305360 bytes and 326340 samples]"
  "0:03"
  "mixer: 0 bytes and -1 samples"
  "fs: song_length 3.7"
  "mixer: 1058400 bytes and 264599 samples"
  "Mixer samplerate changed to 44100"
  "let's play!"
  "left: 44800 0.25"
  "right: 44800 -0.5"
  "successfully seek to second 1.500 and bytes 529200"
  "original sec are 1.500 and new secs are 1.500"
  "New position in samples is 132301. Samples to end are 132298"
  "left: 64000 0.25"
  "right: 116480 0."
  "let's write the file to disk!"
  "starting a new thread"
  "fs: song_state finished"
  "Song finished! Stopying play!!!!!!!"
  "fs: encoding_state finished 44100")
set(rest "${out}")
foreach(line ${lines})
  string(FIND "${rest}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${line}\" missing or out of order in:\n${out}\n${err}")
  endif()
  string(LENGTH "${line}" n)
  math(EXPR at "${at} + ${n}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
# the encoder's own lines, from its thread
foreach(line "Encoding using new thread. Target file is ${WORK}/root/home/out.wav" "writing file [326340 bytes]")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "\"${line}\" missing in:\n${out}")
  endif()
endforeach()
# 3.7 s of 16-bit mono and a 44-byte header, in $HOME
file(SIZE ${WORK}/root/home/out.wav size)
if(NOT size EQUAL 326384)
  message(FATAL_ERROR "out.wav holds ${size} bytes")
endif()
file(REMOVE_RECURSE ${WORK})
