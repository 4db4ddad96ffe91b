# The project's version is the one release users see: the newest entry of
# the AppStream releases, of CHANGELOG.md and of debian/changelog must all be
# it. (--version, the caption and the manual page take it from the build.)
# Run by CTest with cmake -P.
foreach(var VERSION SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(errors "")
# A function, not a macro: a macro would read the pattern's escapes twice.
function(newest file pattern)
  file(READ ${SOURCE_DIR}/${file} text)
  string(REGEX MATCH "${pattern}" found "${text}")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    string(APPEND errors "  ${file}: the newest entry is \"${CMAKE_MATCH_1}\", the project is ${VERSION}\n")
    set(errors "${errors}" PARENT_SCOPE)
  endif()
endfunction()

newest(packaging/org.tavorin.Tavorin.metainfo.xml "<release version=\"([^\"]+)\"")
newest(CHANGELOG.md "\n## ([0-9][^ \n]*)")
# The Debian revision follows the upstream version: "tavorin (1.1.0-1)".
newest(debian/changelog "^tavorin \\(([^)-]+)-[^)]+\\)")

if(NOT errors STREQUAL "")
  message(FATAL_ERROR "Versions disagree:\n${errors}")
endif()
