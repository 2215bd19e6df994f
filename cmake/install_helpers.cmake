# Helpers for the installed files.

find_program(QUILLMERE_GZIP gzip)

# Installs `file` (of the build tree, written by the targets named after it or present at
# configure time) into `destination`, compressed with gzip -9n (no name or time stamp in
# the header, so the bytes depend on the text alone) when gzip is there, as it is on every
# Debian system; as it is otherwise.
function(quillmere_install_compressed file destination)
  if(NOT QUILLMERE_GZIP)
    install(FILES ${file} DESTINATION ${destination})
    return()
  endif()
  get_filename_component(_name ${file} NAME)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${QUILLMERE_GZIP} -9nkf ${file}
    DEPENDS ${file} ${ARGN} COMMENT "Compressing ${_name}" VERBATIM)
  string(MAKE_C_IDENTIFIER "compress_${_name}" _target)
  add_custom_target(${_target} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${destination})
endfunction()

# Installs the manual page `page` (named NAME.SECTION) into man<SECTION>, compressed.
function(quillmere_install_manual page)
  get_filename_component(_name ${page} NAME)
  string(REGEX MATCH "[0-9]$" _section ${_name})
  quillmere_install_compressed(${page} ${CMAKE_INSTALL_MANDIR}/man${_section} ${ARGN})
endfunction()
