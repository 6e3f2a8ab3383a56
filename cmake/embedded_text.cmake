# A text file of the source tree built into the program as a string.
#
#   tavrolin_read_embedded(FILE VARIABLE DELIMITER)
#
# reads FILE into VARIABLE, for configure_file() to write into a raw string literal that
# )DELIMITER" closes; a FILE that holds that end itself is refused. The build configures again
# when FILE changes.
function(tavrolin_read_embedded file variable delimiter)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(FIND "${text}" ")${delimiter}\"" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${file} holds the end of the raw string it is built into")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
