# cmake -DPROGRAM=<the program> -P CheckProgramLibraries.cmake
# The program starts without the system libraries that only a feature used later needs: the
# text recogniser, the sound server's client and the speech recogniser come in modules the
# program loads at their first use, with what they bring (image, network, sound file and
# numeric libraries). Fails when the loader would load any of them with the program.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE loaded RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ldd cannot list the libraries of ${PROGRAM}")
endif()
set(found "")
foreach(library tesseract lept curl archive pulse pulsecommon sndfile pocketsphinx sphinxbase blas lapack)
  if(loaded MATCHES "(^|[\n\t ])lib${library}[-.][^\n]*")
    string(APPEND found "${CMAKE_MATCH_0}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "The program loads at its start:\n${found}")
endif()
message(STATUS "The program loads none of the libraries of its modules at its start")
