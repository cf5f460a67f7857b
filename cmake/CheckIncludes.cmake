# Fails when a source file of FOLDER includes a header of a folder it may not use.
#   cmake -DFOLDER=<path> -DNAME=<folder name> -DALLOWED=<a,b,c> -DSTAMP=<file> -P CheckIncludes.cmake
# Dependencies run one way (tables, link, app, ui, the subsystem windows, shell); a folder may
# include only from itself and from the folders below it that its library links.
cmake_minimum_required(VERSION 3.22)
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
file(GLOB sources "${FOLDER}/*.h" "${FOLDER}/*.cpp")
set(errors "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/.*" "\\1" used "${line}")
    if(NOT used STREQUAL NAME AND NOT used IN_LIST ALLOWED)
      get_filename_component(file "${source}" NAME)
      string(APPEND errors "  ${NAME}/${file}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "${NAME}/ may include only from ${NAME}/ and from: ${ALLOWED}\n${errors}")
endif()
file(TOUCH "${STAMP}")
