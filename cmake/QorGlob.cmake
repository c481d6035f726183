# qor_glob(<variable> [RECURSE] [RELATIVE <path>] <globbing expressions>...)
# lists the files that match, as file(GLOB) (or GLOB_RECURSE) with
# CONFIGURE_DEPENDS does. file(GLOB) reads *, ? and [ as patterns wherever
# they stand in an expression, so in the names of the folders that hold the
# checkout too (a project in "/home/a?b/"): the start of an expression that
# names the checkout or the build folder is escaped here, and only what
# follows it is a pattern.
function(qor_glob variable)
  cmake_parse_arguments(PARSE_ARGV 1 glob "RECURSE" "RELATIVE" "")
  set(expressions)
  foreach(expression IN LISTS glob_UNPARSED_ARGUMENTS)
    foreach(folder IN ITEMS "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}")
      string(LENGTH "${folder}" length)
      string(SUBSTRING "${expression}" 0 ${length} start)
      if(start STREQUAL folder)
        string(SUBSTRING "${expression}" ${length} -1 rest)
        string(REGEX REPLACE "([][?*])" "[\\1]" escaped "${folder}")
        set(expression "${escaped}${rest}")
        break()
      endif()
    endforeach()
    list(APPEND expressions "${expression}")
  endforeach()
  set(mode GLOB)
  if(glob_RECURSE)
    set(mode GLOB_RECURSE)
  endif()
  set(relative)
  if(DEFINED glob_RELATIVE)
    set(relative RELATIVE "${glob_RELATIVE}")
  endif()
  file(${mode} found CONFIGURE_DEPENDS ${relative} ${expressions})
  set(${variable} ${found} PARENT_SCOPE)
endfunction()
